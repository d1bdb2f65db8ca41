// expect-error: Line 3: unknown comp field "".
D=A
D=;JMP
