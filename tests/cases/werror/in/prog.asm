@x
0;JMP
@1
