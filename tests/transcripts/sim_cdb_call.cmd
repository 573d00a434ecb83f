; Calls of target functions in the simulator: pick gives its second argument;
; a call keeps the device's instruction and cycle counters as they were, and
; ends at the word after the planted call
device dv0 81022
load fxrun
display off
change pc $4e r0 $200 r6 $200
change ictr 7 cyc $20
evaluate {pick(1, 3)}
evaluate ictr
evaluate cyc
display x:$200..$204
display pc
display r0
display r6
; the start-up code goes on from there back to the program, as a go would
until p:$4e
display pc r0 r6
evaluate h {pick(7, 8) + pick(1, 2)}
; a call that stops before it returns (deep finds its flag set at once) is
; given up, and the device stays where it stopped
change r1 $1000 x:$1000 1
evaluate {deep()}
display pc
; the usual start-up code: the program's own debug stop one word behind the
; word the call returns to; the call ends at that word all the same
load fxcall
change r0 $200 r6 $200 a1 5
evaluate {add(1,2)}
display pc
