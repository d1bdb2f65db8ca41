load Prog.asm,
output-file Prog.out,
repeat 3 {
  tickrock;
}
