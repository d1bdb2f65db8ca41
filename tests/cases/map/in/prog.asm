// Each kind of symbol, used before and after it has a value; a name that
// is not UTF-8.
    @i
    M=1
    @SCREEN
    D=A
(LOOP)
    @i
    D=M
    @END
    D;JGT
    @LOOP
    0;JMP
(END)
    @SCREEN
(BÿD)
    @R15
