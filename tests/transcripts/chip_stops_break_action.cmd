; breakpoints whose actions run the device or move the pc: the stop of the
; breakpoint is the first of a run its action asks for, and where that run
; stops (the pc shown) is where the next go starts: a step in the action
; stops there, a step of two runs the word under the breakpoint and stops
; behind it, a go halts there, and a change of the pc (or a go to an
; address) moves the start of the next go
; The simulator shows the same: sim_stops_break_action
display off
asm p:$40 move (r1)+
asm p:$41 move (r2)+
asm p:$42 move (r3)+
asm p:$43 debug
asm p:$44 debug
change pc $40
break al p:$41 x step
go
wait b
display pc r1 r2 r3
go
wait b
display pc r1 r2 r3
break off
change r1 0 r2 0 r3 0 pc $40
break al p:$41 x step 2
go
wait b
display pc r1 r2 r3
go
wait b
display pc r1 r2 r3
break off
change r1 0 r2 0 r3 0 pc $40
break al p:$41 x go
go
wait b
display pc r1 r2 r3
go
wait b
display pc r1 r2 r3
break off
change r1 0 r2 0 r3 0 pc $40
break al p:$41 x change pc $42
go
wait b
display pc r1 r2 r3
go
wait b
display pc r1 r2 r3
break off
change r1 0 r2 0 r3 0 pc $40
break al p:$41 x go $43
go
wait b
display pc r1 r2 r3
go
wait b
display pc r1 r2 r3
; inside a DO loop: a step of two in the action of a breakpoint on the do,
; then of one on the loop's last word, and a go in that one's action; the
; loop ends as it does without them (sp 0 behind it)
break off
asm p:$3f move (r4)+
asm p:$40 do #3,$44
asm p:$42 move (r1)+
asm p:$43 move (r2)+
asm p:$44 move (r3)+
asm p:$45 debug
asm p:$46 debug
change r1 0 r2 0 r3 0 r4 0 pc $3f
break al p:$40 x step 2
go
wait b
display pc r4 sp lc la
go
wait b
display pc r1 r2 r3 r4 sp
break off
change r1 0 r2 0 r3 0 r4 0 pc $3f
break al p:$43 x step 2
go
wait b
display pc r2 sp lc
go
wait b
display pc r2 sp lc
go
wait b
display pc r2 sp lc
go
wait b
display pc r1 r2 r3 sp
break off
change r1 0 r2 0 r3 0 r4 0 pc $3f
break al p:$43 x go
go
wait b
display pc r2 sp lc
go
wait b
display pc r2 sp lc
go
wait b
display pc r2 sp lc
go
wait b
display pc r1 r2 r3 sp
