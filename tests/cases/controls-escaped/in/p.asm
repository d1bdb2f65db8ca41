@1
D=A
