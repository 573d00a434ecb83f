; an interrupt during wait b ends the wait; device 0 keeps running
change pc 0
change dv1 pc 0
break dv1 al p:$2 x system -c kill -INT $PPID
go
go dv1
wait dv1,0 b
display w
