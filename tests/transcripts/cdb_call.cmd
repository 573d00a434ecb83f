; Calls of target functions on the running fixture: pick gives its second
; argument. The stack image stays in x memory after the call: the caller's
; r0, the pc, then the arguments, last first; pc, r0 and r6 are back.
load fxrun
display off
change pc $4e r0 $200 r6 $200
evaluate {pick(1, 3)}
wait b
display x:$200..$204
display pc
display r0
display r6
evaluate h {pick(7, 8) + pick(1, 2)}
wait b
; a call that stops before it returns (deep finds its flag set at once) is
; given up, and the device stays where it stopped
change r1 $1000 x:$1000 1
evaluate {deep()}
wait b
display pc
