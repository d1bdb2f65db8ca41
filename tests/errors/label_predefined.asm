// expect-error: Line 2: label "SCREEN" is multiply defined.
(SCREEN)
