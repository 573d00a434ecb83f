; listing the stack after sixteen pushes overflowed it leaves the program as
; it was: the stack-error interrupt ($02) is not taken again, r5 stays 1
; and the second go runs on to the debug instruction at $45
device dv0 81022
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
help stack
go
display
