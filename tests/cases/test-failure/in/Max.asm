// RAM[2] = the larger of RAM[0] and RAM[1]; it has a slip: JLT for JGT.
    @0
    D=M
    @1
    D=D-M
    @FIRST
    D;JLT       // should be JGT
    @1
    D=M
    @STORE
    0;JMP
(FIRST)
    @0
    D=M
(STORE)
    @2
    M=D
(END)
    @END
    0;JMP
