// expect-error: Line 2: unknown jump field "JMPX".
0;JMPX
