; a self-jump polling the timer's status bit inside a DO loop, with a
; hardware breakpoint on it: every stop is at the poll (15 of them), and
; with the pc written back at every stop the program runs the same.
; The emulated chip shows the same: chip_stops_poll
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
display pc
go
display pc
go
display pc
go
display pc
go
display pc
go
display pc
go
display pc
go
display pc
go
display pc
go
display pc
go
display pc
go
display pc
go
display pc
go
display pc
go
display pc
go
display pc r1 r2 r3 lc sr sp
