// Adds the numbers 1 to 10 into the variable sum, counting n down to zero.
// Labels, variables and a forward reference (END) in a few lines.

    @10
    D=A
    @n
    M=D         // n = 10
    @sum
    M=0         // sum = 0
(LOOP)
    @n
    D=M
    @END
    D;JEQ       // done when n reaches 0
    @sum
    M=D+M       // sum += n
    @n
    M=M-1
    @LOOP
    0;JMP
(END)
    @END
    0;JMP       // the usual endless loop at the end of a Hack program
