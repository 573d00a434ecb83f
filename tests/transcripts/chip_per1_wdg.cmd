; the watchdog program of sim_per1_wdg on the emulated hardware: an 81055
; chip behind the second converter runs the same steps and takes the same
; 28 NMIs
device dv1 81055
device dv1
display off
load wdg_nmi
change pc $40
step 4
wait b
evaluate h wcsr
step 100
wait b
evaluate r3
evaluate h x:$ffe6
evaluate h x:$ffe6
; the chip's reset stops it
force r
evaluate h wcsr
change pc $48
step 100
wait b
evaluate r3
