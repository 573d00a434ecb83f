; values read at p:0 are written out at p:1, then the program stops at p:2
change p:0..2 $000200
change x0 $010003
change r0 $20
change r1 2
change pc 0
input p:0 in
output p:1 out -rd
output #2 p:1 term
go
wait b
display y:$20..$22
; the same request for file 2 prints the values in the session
change x0 $020003
change pc 1
go
wait b
