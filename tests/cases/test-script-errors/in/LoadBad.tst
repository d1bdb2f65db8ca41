load Bad.asm;
