while RAM[0] = 0 { set RAM[1] 1; }
