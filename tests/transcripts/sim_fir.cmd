; the 8-tap FIR: 32 outputs in y:$80-$9f, limited and convergently rounded
device dv0 81022
load fir
change pc $40
go
display y:$80..$9f
; 6 set-up instructions, do, 32 passes of 13 (rep and its 7 iterations
; included), debug
evaluate ictr
evaluate cyc
display sp la lc
