; the first session in the simulator of the README, line for line
device dv0 81022
asm p:$100 move #$12,x0
asm p:$101 move x0,x:$10
asm p:$102 nop
asm p:$103 debug
break p:$102
go $100
display x:$10
go
display pc
