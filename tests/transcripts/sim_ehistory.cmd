; the extended history stream: the bus's wait states ("ws") and contention
; ("cont") come between the history lines; the plain history has none
change bcr $3300
change r0 $2000
change r4 $2000
asm p:0 move x:$2000,a
asm p:2 move x:(r0),x0 y:(r4),y0
asm p:3 move x:$10,b
break pc==$4
output ehistory eh
output t ehistory eht
output history h
output ehistory term
go
output off
evaluate cyc
