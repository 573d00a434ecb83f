; a go after a stop that came after an instruction (a step, a data
; breakpoint) leaves the pc shown before a hardware breakpoint there sees
; it, as a go of the simulator does: one pass of the loop, r1 2, r2 1, lc 5
asm p:$40 do #6,$45
asm p:$42 move (r1)+
asm p:$43 move (r2)+
asm p:$44 nop
asm p:$45 debug
display off
display on pc r1 r2 lc
change pc $40
step 2
wait b
break p:$43
go
wait b
display
; a breakpoint there that notes its passes sees the four after the stop
break p:$43 n
go
wait b
display
; the same after a data breakpoint's stop behind the read of x:$10
break off
asm p:$50 do #6,$55
asm p:$52 move x:$10,x0
asm p:$53 move (r3)+
asm p:$54 nop
asm p:$55 debug
display on r3
change pc $50
break r x:$10
go
wait b
display
break p:$53 n
go
wait b
display
