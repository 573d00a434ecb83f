; a software interrupt with a fast vector at $6: the boundary before the
; vector's first word shows pc $6, so a breakpoint there stops the run
device dv0 81022
asm p:$6 move (r1)+
asm p:$7 move (r2)+
asm p:$40 swi
asm p:$41 move (r3)+
asm p:$42 debug
display off
display on pc r1 r2 r3 sp ssh ictr
change pc $40
break p:$6
go
; on from the stop: the two vector words, then the return to $41
break off
go
; step by step: swi, then each vector word, then the return
change r1 0
change r2 0
change r3 0
change pc $40
step
step
step
step
; a long interrupt: the jsr at the vector is the first word; the rti returns
asm p:$6 jsr $80
asm p:$80 move (r1)+
asm p:$81 rti
change r1 0
change r3 0
change pc $40
break p:$6
go
; inside the subroutine the interrupted program's $41 is stacked
break p:$80
go
break off
go
