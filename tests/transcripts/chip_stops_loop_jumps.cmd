; conditional jumps and calls not taken at a DO loop's last word, one-word
; (jseq, jscs) and two-word (jset, jclr, jsset, jsclr): the stop right after
; one, by a step or by a hardware breakpoint at the loop's first word, shows
; the loop's start with lc counted down, and that pc written back keeps the
; loop: three passes, r1 3, r2 1, lc 0 at the end.
; The simulator shows the same: sim_stops_loop_jumps
device dv0 81022
display off
asm p:$40 do #3,$44
asm p:$42 move (r1)+
asm p:$43 jseq $50
asm p:$44 move (r2)+
asm p:$45 debug
change pc $40
step 2
wait b
step 1
wait b
display pc lc
change pc pc
go
wait b
display pc r1 r2 lc
; a step whose count ends there
asm p:$43 jscs $50
change r1 0 r2 0
change pc $40
step 3
wait b
display pc lc
change pc pc
go
wait b
display pc r1 r2 lc
; the two-word forms: the loop's last word is the jump's second
asm p:$40 do #3,$45
asm p:$43 jset #0,x:$10,$50
asm p:$45 move (r2)+
asm p:$46 debug
change x:$10 0 x:$11 1
change r1 0 r2 0
change pc $40
break p:$42
go
wait b
go
wait b
display pc lc
change pc pc
break off
go
wait b
display pc r1 r2 lc
asm p:$43 jclr #0,x:$11,$50
change r1 0 r2 0
change pc $40
step 2
wait b
step 1
wait b
display pc lc
change pc pc
go
wait b
display pc r1 r2 lc
asm p:$43 jsset #0,x:$10,$50
change r1 0 r2 0
change pc $40
step 5
wait b
display pc lc
change pc pc
go
wait b
display pc r1 r2 lc
asm p:$43 jsclr #0,x:$11,$50
change r1 0 r2 0
change pc $40
break p:$42
go
wait b
go
wait b
go
wait b
display pc lc
change pc pc
break off
go
wait b
display pc r1 r2 lc
