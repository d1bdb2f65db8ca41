// Rows the compare file does not hold, rows it holds that never come, and
// a value that the script's own set left.
output-file Rows.out, compare-to Rows.cmp,
output-list RAM[7]%D1.6.1;
set RAM[7] 1;
output;
output;
