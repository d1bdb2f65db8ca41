// An @ with nothing after it.
// expect-error: Line 3: @ command missing argument.
@  // none
