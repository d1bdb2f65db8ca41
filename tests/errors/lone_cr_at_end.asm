// A CR not followed by LF is text, so the jump field keeps it.
// expect-error: Line 3: unknown jump field "JMP".
0;JMP