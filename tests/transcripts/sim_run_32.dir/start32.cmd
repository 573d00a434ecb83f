; 32 devices of 81022; dv5 and dv17 held
device dv0 81022
device dv1 81022
device dv2 81022
device dv3 81022
device dv4 81022
device dv5 81022
device dv6 81022
device dv7 81022
device dv8 81022
device dv9 81022
device dv10 81022
device dv11 81022
device dv12 81022
device dv13 81022
device dv14 81022
device dv15 81022
device dv16 81022
device dv17 81022
device dv18 81022
device dv19 81022
device dv20 81022
device dv21 81022
device dv22 81022
device dv23 81022
device dv24 81022
device dv25 81022
device dv26 81022
device dv27 81022
device dv28 81022
device dv29 81022
device dv30 81022
device dv31 81022
device dv5 off
device dv17 off
; each device left behind by a selection goes on running freely
device dv1
device dv2
device dv3
device dv4
device dv5
device dv6
device dv7
device dv8
device dv9
device dv10
device dv11
device dv12
device dv13
device dv14
device dv15
device dv16
device dv17
device dv18
device dv19
device dv20
device dv21
device dv22
device dv23
device dv24
device dv25
device dv26
device dv27
device dv28
device dv29
device dv30
device dv31
; dv9 steps three instructions
device dv9
step 3
