// One above the largest constant: it would set bit 15.
// expect-error: Line 4: "32768" is not a valid number.
@32767
@32768
