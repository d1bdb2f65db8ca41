output-file Full.out, output-list PC%D1.6.1; output;
