; the fast vector of swi on the emulated chip: a hardware and a software
; breakpoint at its first word stop there, and go returns to the program
asm p:$6 move (r1)+
asm p:$7 move (r2)+
asm p:$40 swi
asm p:$41 move (r3)+
asm p:$42 debug
display off
display on pc r1 r2 r3
change pc $40
break p:$6
go
wait b
display
break off
go
wait b
display
change r1 0
change r2 0
change r3 0
change pc $40
break al p:$6
go
wait b
display
break off
go
wait b
display
