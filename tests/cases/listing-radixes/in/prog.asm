
// add
@2
D=A
(LOOP)
@LOOP
0;JMP
