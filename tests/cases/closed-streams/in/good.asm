@1
D=A
@x
M=D
