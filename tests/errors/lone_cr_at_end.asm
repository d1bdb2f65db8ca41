// A CR not followed by LF is text: the jump field keeps it, shown escaped.
// expect-error: Line 3: unknown jump field "JMP\r".
0;JMP