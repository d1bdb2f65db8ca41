// Padding: 48 lines in all, 6 references.




















// pad
// pad
// pad
// pad
// pad
// pad
// pad
// pad
// pad
// pad
// pad
// pad
// pad
// pad
// pad
// pad
// pad
// pad
// pad
// pad
@v
@v
@F
(F)
@F
@F
@R0
