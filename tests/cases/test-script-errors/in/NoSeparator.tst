set RAM[0] 1;
set A 2
