load Copy.asm, output-file Copy.out, compare-to Copy.cmp,
output-list RAM[2]%D2.6.2;
set RAM[0] 5, repeat 4 { ticktock; } output;
