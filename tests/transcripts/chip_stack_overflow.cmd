; after sixteen pushes overflow the stack the stack-error interrupt ($02)
; comes once: reading the registers at each stop, and listing the stack,
; leave sp, its error bit and the stack as they were, so that r5 stays 1,
; the second go runs on to the debug instruction and steps leave the place
asm p:$02 move (r5)+
asm p:$03 nop
asm p:$40 move #$10,r6
asm p:$41 rep #$10
asm p:$42 move r6,ssh
asm p:$43 nop
asm p:$44 nop
asm p:$45 debug
display off
display on pc sp r5
break p:$44
change pc $40
go
wait b
go
wait b
display
; the same stopped at $44 again, listed, and stepped on
change pc $40
change r5 0
go
wait b
help stack
step
wait b
step
wait b
step
wait b
display
