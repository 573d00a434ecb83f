; r0 counts the passes of the loop p:0..p:2
change pc 0
change r0 0
asm p:0 move (r0)+
asm p:1 nop
asm p:2 jmp 0
break al p:$1
break al p:$2
; only the third hit of breakpoint 2 halts; breakpoint 1 passes
go #2 :3
wait b
display r0
break off
change r0 0
; count 3 with action n: printed at the third and sixth hit
break al p:$1 3 n
break al p:$2 7
go
wait b
display r0
break off
change r0 0
; a DSP condition is evaluated at each hit
break al p:$2 t(r0==4)
go
wait b
display r0
break off
