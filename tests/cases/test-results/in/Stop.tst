repeat { ticktock; }
