; a program with a subroutine on the engine's chip: main at $40 calls sub at $60 twice
asm p:$40 move #$10,r0
asm p:$41 move #3,x0
asm p:$42 jsr $60
asm p:$44 jsr $60
asm p:$46 move x:(r0),a
asm p:$47 debug
asm p:$60 move x0,a
asm p:$61 add x0,a
asm p:$62 move a,x:(r0)
asm p:$63 rts
display off
; a software breakpoint between the calls
change pc $40
break p:$44
go
wait b
display pc x0 a
break off
; the hardware breakpoint on an X write stops after the writing instruction
break w x:$10
change pc $40
change sp 0
go
wait b
display pc sp a x:$10
break off
; trace to the first call, next runs over it
change pc $40
change sp 0
trace 2
wait b
next
wait b
display pc sp a
; step into the second call, finish runs back out of it
step 2
wait b
display pc sp
finish
wait b
display pc sp
; until an address, then go to the debug instruction
until p:$47
wait b
display pc a
go
wait b
display pc
