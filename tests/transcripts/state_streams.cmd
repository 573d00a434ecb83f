; a stream stopped inside a repeat group goes on there after save and load
log s session -o
change p:0 $000200
change p:1 $000200
change x0 $010003
change r0 $100
change r1 1
change pc 0
input p:0 data
go
wait b
display x:$100..$102
save s st
input #1 off
input
load s st
input
change x0 $010004
change r0 $110
change pc 0
go
wait b
display x:$110..$113
log off
