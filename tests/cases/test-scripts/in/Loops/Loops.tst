// No program: ROM is zero, so every tick is @0 and the PC counts up.
output-file Loops.out, compare-to Loops.cmp,
output-list time%S1.5.1 PC%D1.5.1 A%B1.4.1 D%X1.6.1;
set D -1;
repeat 3 {
  repeat 2 { ticktock; }
  output;
}
while PC < 10 { ticktock; }
output;
