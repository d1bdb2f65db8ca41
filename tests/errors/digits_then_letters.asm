// expect-error: Line 2: "12a" is not a valid number.
@12a
