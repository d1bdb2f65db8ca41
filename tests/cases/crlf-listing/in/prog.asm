@1
// comment

  D=A	// tab
