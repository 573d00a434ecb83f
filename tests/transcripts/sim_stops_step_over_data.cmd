; a data breakpoint hit by the instruction that a software breakpoint's step
; over runs: the go from the software breakpoint stops right after the read
; at $41, and counts it.
; The emulated chip shows the same: chip_stops_step_over_data
device dv0 81022
display off
asm p:$40 move (r1)+
asm p:$41 move x:$10,x0
asm p:$42 move (r2)+
asm p:$43 move x:$10,x1
asm p:$44 move (r3)+
asm p:$45 debug
change pc $40
break p:$41
break r x:$10
go
go
display pc r2
go
display pc r2 r3
; one that notes and goes on
break off
break p:$41 n
break r x:$10
change r1 0 r2 0 r3 0
change pc $40
go
display pc r2
; one that never fires (on the chip, a condition keyword that does not hold)
break off
break r1>$10
break r x:$10
change r1 0 r2 0 r3 0
change pc $40
go
display pc r2
; both count: the step over counts the read at $41
break off
break p:$41 i1
break r x:$10 i2
change r1 0 r2 0 r3 0
change pc $40
go
display pc r1 r2 r3 cnt1 cnt2
