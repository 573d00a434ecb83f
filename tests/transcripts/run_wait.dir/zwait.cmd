; wait with a count returns on the clock; wait b waits for both devices
wait 2
display dv0,1 off
change p:4 $0c0004
break al p:$2
change dv1 p:$300 $0c0300
break dv1 al p:$200
go
go dv1
display w
wait dv0,1 b
display w
break dv0,1 off
