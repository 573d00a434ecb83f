; nested DO 3 x 4 and a DO with a count of 1: r1 = 12, r2 = 3, r3 = 1; la
; and lc as set before the loops, the stack empty
device dv0 81022
load loops
change pc $40
go
display r1 r2 r3 la lc sp
