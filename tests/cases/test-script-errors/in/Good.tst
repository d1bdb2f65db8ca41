load Prog.asm, repeat 2 { ticktock; }
