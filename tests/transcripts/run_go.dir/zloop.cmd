; a breakpoint on a loop: the debug word is gone after the stop
display off
change p:4 $0c0004
break al p:$2
go
wait b
display p:2
break
; from the breakpoint address the program's own word runs first
break al p:$4
go
wait b
break off
