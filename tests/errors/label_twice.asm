// expect-error: Line 5: label "LOOP" is multiply defined.
(LOOP)
@LOOP
0;JMP
(LOOP)
