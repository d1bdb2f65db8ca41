@1
D=Q
