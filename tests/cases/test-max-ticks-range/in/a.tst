repeat 3 { ticktock; }
