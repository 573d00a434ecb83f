; the DAX of 81111 under a program that refills it (tests/sim_progs/dax.src)
device dv0 81111
load dax
display off
; XEN on the internal clock; frames numbered from 0, channel B $abcdef;
; 400 frames: the numbers of the frames that began a block, 192 apart
change x:$10 1
change x:$13 0
change x:$14 $190
change x:$15 $abcdef
change x:$16 $200
change pc $40
go
display x:$200..$201
evaluate r3
; a frame every 1024 clocks (1024 changes of the peripheral clock): 16
; more frames; the dax output stream (sub.tio) has each subframe word as it
; is loaded, channel A (the frame's number) and channel B, by cycle
change cyc 0
change x:$14 $10
output t dax sub
change pc $45
go
output off
evaluate cyc
; the program refills no more: the next frame sets XAUR (the old data again)
change pc $50
go
evaluate h xstr
