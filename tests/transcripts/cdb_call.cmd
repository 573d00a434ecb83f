; Calls of target functions on the running fixture: pick gives its second
; argument. The stack image stays in x memory after the call: the caller's
; r0, the pc, then the arguments, last first. The call ends at the word
; after the planted call; a go runs the start-up code on from there, back
; to where the program stood.
load fxrun
display off
change pc $4e r0 $200 r6 $200
evaluate {pick(1, 3)}
wait b
display x:$200..$204
display pc
display r0
display r6
; the start-up code goes on from there back to the program, as a go would
until p:$4e
wait b
display pc r0 r6
evaluate h {pick(7, 8) + pick(1, 2)}
wait b
; a call that stops before it returns (deep finds its flag set at once) is
; given up, and the device stays where it stopped
change r1 $1000 x:$1000 1
evaluate {deep()}
wait b
display pc
; the usual start-up code: the program's own debug stop one word behind the
; word the call returns to; the call ends at that word all the same
load fxcall
change r0 $200 r6 $200 a1 5
evaluate {add(1,2)}
wait b
display pc
