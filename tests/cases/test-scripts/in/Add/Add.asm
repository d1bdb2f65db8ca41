// Adds RAM[0] and RAM[1] into RAM[2], then waits.
@0
D=M
@1
D=D+M
@2
M=D
(END)
@END
0;JMP
