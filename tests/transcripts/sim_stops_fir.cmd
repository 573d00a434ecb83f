; the 4-tap FIR (sim_progs/fir4.src) stopped between rep and the mac it
; repeats, at the loop's last word and inside the repetition: the registers
; and outputs that the emulated chip must show as well (cc/chip_stops_fir.test)
device dv0 81022
load fir4
change pc $40
break p:$4c
go
break off
until p:$4f
until p:$4c
trace 2
go
display y:$80..$87
