; a word under a software breakpoint writes its own address: the step over
; it runs the program's word, and what it wrote stays the program's word
; there, under the breakpoint planted again and after its removal.
; The simulator shows the same: sim_stops_self_write
display off
change r5 $44 r4 $60
asm p:$60 move (r3)+
asm p:$40 movem p:(r4),x0
asm p:$44 movem x0,p:(r5)
asm p:$45 move (r2)+
asm p:$46 debug
asm p:$47 debug
asm p:$48 debug
change pc $40
break al p:$44
go
wait b
display pc r2
go
wait b
display pc r2
break off
display p:$44
change pc $44
go
wait b
display pc r3
