compare-to AB.cmp, output-list A%D1.3.1;
