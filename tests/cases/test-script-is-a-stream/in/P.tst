load P.hack,
output-file P.out,
output-list RAM[0]%D1.6.1;
set RAM[0] 5,
output;
