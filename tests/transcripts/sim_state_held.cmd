; The run stops on dv1 at its debug instruction; dv0 holds its run request
; (it goes on with the next run). The session is saved as it stands, dv0's
; request with it, and comes back whole in a fresh session.
device dv0 81022
asm p:$100 move (r0)+
asm p:$101 jmp $100
change pc $100
device dv1 81022
device dv1
asm p:$40 nop
asm p:$41 nop
asm p:$42 nop
asm p:$43 debug
change pc $40
go
save s held
; another session in its place
device dv0 x
device dv1 81011
load s held
device
evaluate cyc
device dv0
evaluate cyc
display r0
; dv0 still holds its request: a step of dv1 clocks both again
device dv1
step $c cy
device dv0
evaluate cyc
display r0
