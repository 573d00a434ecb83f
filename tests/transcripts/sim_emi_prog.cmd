; a program writes a word through the external memory interface of 81044
; and reads it back (tests/sim_progs/emi.src): one SRAM chip, words of three
; byte lanes, no wait state
device dv0 81044
load emi
display off
change x:$10 $80000d
change x:$11 $123456
change x:$13 $100
change pc $40
change cyc 0
go
evaluate h x:$12
evaluate h e13:$100
display em:$401..$403
evaluate cyc
; with three wait states more on each lane the accesses take longer
change x:$10 $98000d
change pc $40
change cyc 0
go
evaluate h x:$12
evaluate cyc
; DRAM with 8 row bits: without refresh, then with a refresh cycle due
; every 20 clocks, which the accesses wait for
change x:$10 $800025
change x:$11 $654321
change x:$13 $1234
change pc $40
change cyc 0
go
evaluate h x:$12
evaluate h e37:$1234
evaluate cyc
change ercr $880013
change pc $40
change cyc 0
go
evaluate h x:$12
evaluate cyc
