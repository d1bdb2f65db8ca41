load Max.hack,
output-file MaxHack.out,
compare-to Max.cmp,
output-list RAM[0]%D1.6.1 RAM[1]%D1.6.1 RAM[2]%D1.6.1;
set RAM[0] 5, set RAM[1] 5;
repeat 20 { ticktock; }
output;
set PC 0, set RAM[0] 9, set RAM[1] 2;
repeat 20 { ticktock; }
output;
