// One of each warning that a program of this size can show.
(LOOP)
    @LOPP
    0;JMP           // a misspelt label: LOPP becomes a variable
    @screen         // a case slip: not SCREEN
    D=A
    @Kbd
    D=M
    @Loop
    D;JGT           // a variable as a jump target, the label's case slipped
(3)
(a-b)
()
(END)xyz
(OPEN
    @END
    0;JMP
