// expect-error: Line 2: unknown dest field "X".
X=0
