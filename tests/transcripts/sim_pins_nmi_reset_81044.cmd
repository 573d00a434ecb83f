; the pin nmi requests NMI on its falling edge (two pulses: the handler at
; $80 counts in r1, the loop's r3 shows no restart); the pin reset held low
; restarts the core at $0000 (its jmp to $60), with no NMI; a breakpoint on
; the cycle count ends a go that misses its stop and shows where the core
; went instead, so that a pin read from the wrong bit fails at once
device dv0 81044
asm p:$0 jmp $60
asm p:$1e jsr $80
asm p:$80 move (r1)+
asm p:$81 rti
asm p:$40 move (r2)+
asm p:$41 jmp $40
asm p:$60 move (r3)+
asm p:$61 jmp $40
display off
display on pc r1 r2 r3 sp ssh omr
change pc $40
input nmi pulse
break p:$80
break cyc>=$100
go
go
break off
step 2
input off
change pc $40
input reset hold
break p:$60
break cyc>=$100
go
break off
input off
