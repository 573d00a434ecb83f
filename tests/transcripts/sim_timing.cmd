; after a write of pc two instruction cycles complete nothing: the nop is
; done after 6 clocks
device dv0 81022
load timing
change bcr 0
change r0 $2000
change r1 $10
change r4 $2000
change pc $40
step
evaluate cyc
evaluate ictr
; an external X operand: 2 cycles (4 clocks) without wait states ...
step
evaluate cyc
; ... and 3 clocks more with 3 X wait states in bcr
change bcr $3000
change pc $41
step
evaluate cyc
; X and Y both external: one more cycle than only Y external (the pc the
; stop shows, written back, restarts nothing: cyc goes on, 4 clocks, then 2)
change bcr 0
change pc $43
step
evaluate cyc
step
evaluate cyc
; rep #5 of a nop: every iteration counts in ictr (rep, 5 nops, debug: 7
; more than the 3 since the last write of another pc)
change pc $45
go
evaluate ictr
