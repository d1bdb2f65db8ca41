@1
D=A
@oops-
