; after a stop at a software breakpoint, go runs the instruction under it
; and a hardware breakpoint on the next instruction still stops
asm p:$40 do #5,$44
asm p:$42 nop
asm p:$43 nop
asm p:$44 debug
display off
display on pc lc
change pc $40
break al p:$42
break p:$43
go
wait b
display
go
wait b
display
go
wait b
display
