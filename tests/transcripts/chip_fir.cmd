; the FIR of the simulator's transcript (sim_fir) on the emulated board: the
; engine behind the converter runs it to its debug instruction
load fir
change pc $40
go
wait b
display y:$80..$9f
display
display sp la lc
