; action s shows the program's own instruction at the breakpoint, which
; then runs: the jmp reaches the plain debug word at p:4
display off
change p:1 $0af080
change p:2 $000004
change p:4 $200
break al p:$1 s
go
wait b
display p:1
