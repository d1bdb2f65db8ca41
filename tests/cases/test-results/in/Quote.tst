compare-to "<x>".cmp;
