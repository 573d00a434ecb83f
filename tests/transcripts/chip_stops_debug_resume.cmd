; the program's own debug word in a fast interrupt vector's second word and
; at a DO loop's last word: the pc shown is where the run goes on (the
; interrupted program, the loop's start), and written back it keeps the
; interrupt's return and the loop (lc is not shown: the chip stops before
; the debug word's pass, the simulator after it).
; The simulator shows the same: sim_stops_debug_resume
device dv0 81022
display off
asm p:$06 move (r5)+
asm p:$07 debug
asm p:$40 swi
asm p:$41 move (r1)+
asm p:$42 swi
asm p:$43 move (r2)+
asm p:$44 debug
change pc $40
step
wait b
step
wait b
step
wait b
display pc r1 r2 r5
change pc pc
go
wait b
display pc r1 r2 r5
change pc pc
go
wait b
display pc r1 r2 r5
asm p:$07 nop
asm p:$40 do #3,$44
asm p:$42 move (r1)+
asm p:$43 debug
asm p:$44 move (r2)+
asm p:$45 debug
change r1 0 r2 0
change pc $40
go
wait b
display pc r1
change pc pc
go
wait b
display pc r1
go
wait b
display pc r1
go
wait b
display pc r1 r2
