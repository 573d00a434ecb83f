; two simulated devices: a change of bcr goes through X:$FFFE to the core
device dv0 81022
device dv1 81055
device
change bcr $1234
evaluate h bcr
display x:$fffe
; dv1 held: dv0 runs alone
display off
display on pc cyc ictr
device dv1 off
step 5
evaluate cyc
; both held, dv1 selected: nothing runs
device dv0 off
device dv1
evaluate cyc
change bcr $4321
display x:$fffe
; both on: dv0 goes on freely until dv1 stops
device dv0 on
device dv1 on
step 3
evaluate cyc
device dv1 off
device dv0
evaluate cyc
evaluate h bcr
device
