// expect-error: Line 2: "a-b" is not a valid symbol name.
@a-b
