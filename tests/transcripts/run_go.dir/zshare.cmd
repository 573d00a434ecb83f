; two breakpoints at one address share the program word
change r0 0
change pc 0
break al p:$1
break al p:$1 s
go
wait b
display p:1
go
wait b
display r0
break off
display p:1
; an x action runs its command, then halts
break al p:$2 x display r0
go
wait b
break off
; an x action that removes every breakpoint, itself included
break al p:$2 x break off
go
wait b
break
