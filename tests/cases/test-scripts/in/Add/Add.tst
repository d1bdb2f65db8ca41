load Add.asm,
output-file Add.out,
compare-to Add.cmp,
output-list RAM[0]%D2.6.2 RAM[1]%D2.6.2 RAM[2]%D2.6.2 RAM[2]%X1.6.1 PC%D1.4.1;

set RAM[0] 3, set RAM[1] 4; // the first case
repeat 10 {
  ticktock;
}
output;

/* and a negative one */
set PC 0, set RAM[0] -5, set RAM[1] %X2;
repeat 10 { ticktock; }
output;
echo "both cases run";
