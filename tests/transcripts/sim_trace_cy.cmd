; trace by clock cycles shows every clock with the remaining count and
; stops at the first instruction boundary after the count
display off
display on pc cyc ictr
step 1 cy
evaluate cyc
trace 3 cy
step 4 cy h
trace 2 in
next 1 cy
