@0
D=M
@2
M=D
