// A program and a reference that differs from it in each way a word can.
    @sum
    M=0
(LOOP)
    @i
    D=M
    @LOOP
    D;JGT
    AM=M-1
    0;JMP
