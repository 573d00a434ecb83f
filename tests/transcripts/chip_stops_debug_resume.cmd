; the program's own debug word in a fast interrupt vector's second word and
; at a DO loop's last word: the stop shows the state behind it, the pc where
; the run goes on (the interrupted program, the loop's start) with what the
; word ends made (the loop's pass counted, the loop left on its last pass),
; and written back the pc keeps the interrupt's return and the loop.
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
display pc r1 la lc sp
change pc pc
go
wait b
display pc r1 la lc sp
go
wait b
display pc r1 la lc sp
go
wait b
display pc r1 r2 la lc sp
; the loop's count written at a stop: one pass less
change r1 0 r2 0
change pc $40
go
wait b
change lc 1
go
wait b
display pc r1 r2 la lc sp
go
wait b
display pc r1 r2 la lc sp
; a go from behind the loop at its last stop: the loop is off the stack
change r1 0 r2 0
change pc $40
go
wait b
go
wait b
go
wait b
change pc $45
go
wait b
display pc r1 r2 la lc sp
; debugeq at the loop's last word, taken on the second pass only
asm p:$40 move #>2,x0
asm p:$42 do #3,$48
asm p:$44 move (r1)+
asm p:$45 move r1,a
asm p:$46 cmp x0,a
asm p:$47 debugeq
asm p:$48 move (r2)+
asm p:$49 debug
change r1 0 r2 0
change pc $40
go
wait b
display pc r1 r2 la lc sp
go
wait b
display pc r1 r2 la lc sp
; a hardware breakpoint behind the program's own debug word: the run stops
; there once, and the go from that stop leaves it first
asm p:$50 move (r1)+
asm p:$51 debug
asm p:$52 move (r2)+
asm p:$53 debug
asm p:$54 debug
break p:$52
change r1 0 r2 0
change pc $50
go
wait b
display pc r1 r2
go
wait b
display pc r1 r2
