; a session of two devices through the state file
device dv0 81022
device dv1 81055
device dv1 off
change r0 $1234
change a $12345678abcdef
change x:$10 $abcdef
change ye:$4000 $5555
change cnt2 9
step 5
save s two
; another session in its place
device dv1 x
device dv0 81011
change r0 0
load s two
device
evaluate h r0
evaluate h a
evaluate h x:$10
evaluate h ye:$4000
evaluate cyc
evaluate ictr
evaluate cnt2
step 1
evaluate cyc
