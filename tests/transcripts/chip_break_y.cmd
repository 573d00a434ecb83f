; a Y data breakpoint sees Y accesses only, never a program fetch at the
; same address
asm p:$40 nop
asm p:$41 nop
asm p:$42 nop
asm p:$43 debug
display off
display on pc
change pc $40
break r y:$41
go
wait b
display
break off
change pc $40
break rw y:$41
go
wait b
display
break off
change pc $40
break y:$40..$43
go
wait b
display
; a read of Y:$41 does stop
asm p:$41 move y:$41,x0
break off
change pc $40
break r y:$41
go
wait b
display
