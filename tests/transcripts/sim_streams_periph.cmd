; streams on peripherals, ports and analog pins, and pin links between two
; devices
device dv0 81022
display off
device dv1 81022
; dv1, held, drives pc0 high and pc1 low as general-purpose outputs
device dv1 off
device dv0 off
device dv1
display off
change pcc 0
change pcddr 3
change pcd 1
device dv0 on
device dv0
; links: pc0 and pc1 follow dv1's outputs; nobody drives pc2 and pc4, so
; the pull-up pulls pc2 high and the plain link leaves pc4 undriven
input pc0 dv1:pc0
input pc1 dv1:pc1 pullup
input pc2 dv1:pc2 pullup
input pc4 dv1:pc4
input portb pb
input t pc3 an -rf
output pc0..pc4 pins
output portb pbo
output t portb pbt -rd
output pc3 an -rf
input
output
; the program reads port B twice, then drives it
asm p:0 move x:$ffe4,x0
asm p:2 move x:$ffe4,x1
asm p:4 move #$ff,a1
asm p:5 move a1,x:$ffe2
asm p:7 move #$5a,a1
asm p:8 move a1,x:$ffe4
change pc 0
step 6
evaluate h x0
evaluate h x1
evaluate h pcd
; omr of this model is the one register an output file may record; no
; register takes an input file
output omr om
change omr 2
input omr x
; closing, then the errors
input #1 off
input
input pc0..pc1 dv1:pc0
input pc0..pc1 an -rf
input count x
input portb nosuch
output portb nofolder/x
input off
output off
input
output
