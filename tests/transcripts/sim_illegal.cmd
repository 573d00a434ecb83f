; $000200 is no instruction on 81011: the run stops with the message; on
; 81022 it is the debug instruction and stops without one
device dv0 81011
change p:0 $000200
change pc 0
go
evaluate ictr
device dv1 81022
change p:0 $000200
change pc 0
go
evaluate ictr
