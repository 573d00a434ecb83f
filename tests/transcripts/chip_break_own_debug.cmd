; a software breakpoint on the program's own debug instruction: the go from
; there runs that instruction, which stops the program at once ("Stopped at
; debug instruction in user program", pc $42 behind it, r2 0) as the
; simulator's does; the next go runs on to the debug instruction at $43
asm p:$40 move (r1)+
asm p:$41 debug
asm p:$42 move (r2)+
asm p:$43 debug
display off
display on pc r2
break al p:$41
change pc $40
go
wait b
go
wait b
display
go
wait b
display
; one that notes and goes on ends the same go with the program's stop
break #1 al p:$41 n
change pc $40
change r2 0
go
wait b
display
break
