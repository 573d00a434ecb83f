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
; a frame every 1024 clocks: 16 more frames
change cyc 0
change x:$14 $10
change pc $45
go
evaluate cyc
; the program refills no more: the next frame sets XAUR (the old data again)
change pc $50
go
evaluate h xstr
