asm p:$100 move #$12,x0
asm p:$101 move #$34,x0
asm p:$102 jmp $102
break p:$102
go $100
; a command file's lines run while the device is running: no clock passes
display x0
; wait lets it run up to its stop, then takes a key line
wait
display x0
