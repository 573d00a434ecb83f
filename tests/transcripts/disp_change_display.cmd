change x:0..5 $123456
display x:0..5
change x:4 $fffffe
display x:2..6
change x0 0.5
evaluate h x0
change x0 -1.0
evaluate h x0
change r0..r3 $12
evaluate h r3
change x:0..$100 7
evaluate h x:$100
evaluate h x:$101
display
; a group with names of seven letters: a blank still parts the fields
device dv1 81055
device dv1
display pwm
