load Prog.asm, output-file Out.out; output;
