@1
// A byte-order mark is not blank: the first line is a compute line.
// expect-error: Line 1: unknown comp field "﻿@1".
