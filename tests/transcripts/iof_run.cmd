; a program of two debug instructions reads seven values at the first
log s session -o
change p:0 $000200
change p:1 $000200
change x0 $010007
change r0 $100
change r1 1
change pc 0
input p:0 data
go
wait b
display x:$100..$106
display pc sr
; a file shorter than the request ends it: the end-of-file breakpoint halts
input #1 p:0 short
change x:$100..$106 0
change x0 $010003
change pc 0
break eof
go
wait b
display x:$100..$106
display pc sr
log off
