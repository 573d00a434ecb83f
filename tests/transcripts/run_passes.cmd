display off
; a counted software breakpoint whose passes wait with a count serves: the
; fourth pass halts there
asm p:$100 move (r5)+
asm p:$101 jmp $100
change pc $100 r5 0
break #1 al p:$101 `4 h
go
wait 1
force b
display pc r5
; force b finds a pass no poll served (a command file polls nothing between
; its lines): the pass counts, and the chip goes on from the breakpoint's
; address; the sixth pass halts
zforce
go
wait b
display pc r5
