; a stop that lands where software breakpoints stand counts their passes
; there, and the go from it leaves that address first: a data breakpoint's
; stops at a loop's start ($42) and behind the loop ($45), and the
; program's own debug word in front of $52
; The emulated chip shows the same: chip_stops_landing
device dv0 81022
display off
asm p:$40 do #3,$45
asm p:$42 move (r1)+
asm p:$43 move (r2)+
asm p:$44 move y:$21,y1
asm p:$45 move (r3)+
asm p:$46 debug
asm p:$47 debug
break p:$42 i1
break p:$45 i2
break r y:$21
change pc $40
go
display pc cnt1 cnt2
go
display pc cnt1 cnt2
go
display pc cnt1 cnt2
go
display pc r1 r2 r3 cnt1 cnt2
break off
asm p:$50 move (r1)+
asm p:$51 debug
asm p:$52 move (r2)+
asm p:$53 debug
asm p:$54 debug
break p:$52 i3
change r1 0 r2 0 r3 0
change pc $50
go
display pc r1 r2 cnt3
go
display pc r1 r2 cnt3
