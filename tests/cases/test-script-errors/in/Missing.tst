load Missing.asm;
