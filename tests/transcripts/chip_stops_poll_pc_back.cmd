; the self-jump polling the timer's status bit of sim_stops_poll, with the
; pc shown written back at every stop: the same 15 stops at the poll, and the
; program ends as in the run without stops.
; The simulator shows the same: sim_stops_poll
device dv0 81022
display off
asm p:$40 move #>9,x0
asm p:$42 move x0,x:$ffdf
asm p:$44 move #>1,x0
asm p:$46 move x0,x:$ffde
asm p:$48 do #5,$52
asm p:$4a jclr #7,x:$ffde,$4a
asm p:$4c move (r1)+
asm p:$4d jsclr #1,x:$ffde,$60
asm p:$4f jset #0,x:$ffde,$51
asm p:$51 move (r3)+
asm p:$52 bclr #0,x:$ffde
asm p:$53 debug
asm p:$60 move (r2)+
asm p:$61 rts
change pc $40
break p:$4a
go
wait b
display pc
change pc pc
go
wait b
display pc
change pc pc
go
wait b
display pc
change pc pc
go
wait b
display pc
change pc pc
go
wait b
display pc
change pc pc
go
wait b
display pc
change pc pc
go
wait b
display pc
change pc pc
go
wait b
display pc
change pc pc
go
wait b
display pc
change pc pc
go
wait b
display pc
change pc pc
go
wait b
display pc
change pc pc
go
wait b
display pc
change pc pc
go
wait b
display pc
change pc pc
go
wait b
display pc
change pc pc
go
wait b
display pc
change pc pc
go
wait b
display pc r1 r2 r3 lc sr sp
