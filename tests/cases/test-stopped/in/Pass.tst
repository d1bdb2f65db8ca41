repeat 5 { ticktock; } echo "no compare file, nothing to fail";
