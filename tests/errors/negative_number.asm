// expect-error: Line 4: "-1" is not a valid number.
@1

@-1
