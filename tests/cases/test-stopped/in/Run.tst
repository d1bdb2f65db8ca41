// For ever, as an interactive script runs: the budget ends it.
output-file Run.out, output-list time%D1.8.1;
repeat {
  repeat 300 { ticktock; }
  output;
}
