; a profile of the 8-tap FIR without an object file: the counts of the run,
; and the instructions, all made during the run, listed after the sources
device dv0 81022
load fir
change pc $40
log p prof
go
; 424 instructions (6 set-up, do, 32 passes of 13, debug) in 425 words;
; per pass 17 reads (1 + 2 + 7 x 2) and 2 writes: 544 and 64
log off p
