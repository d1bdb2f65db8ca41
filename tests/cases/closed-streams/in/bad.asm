@1
D=X
