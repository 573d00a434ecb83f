; device dv1 gives device 0 the run request of a plain go, but nothing is
; clocked while the current device (dv1) is stopped: the next commands are
; read at once, and neither device's cycle counter moves
device dv0 81022
asm p:$100 move (r0)+
asm p:$101 jmp $100
change pc $100
device dv1 81022
device dv1
evaluate cyc
asm p:$40 nop
asm p:$41 nop
asm p:$42 nop
asm p:$43 debug
change pc $40
device dv0
evaluate cyc
device dv1
; go runs both in lockstep until dv1 stops at its debug instruction: the
; refill's 4 clocks, three nops of 2 and the debug instruction's
go
evaluate cyc
; dv0 had every clock dv1 had: its loop of two one-word instructions (2
; clocks each) went round (cyc - 4) / 4 times, one r0 step each
device dv0
evaluate cyc
display r0
