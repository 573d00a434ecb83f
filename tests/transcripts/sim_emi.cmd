; the external memory interface of 81044, one SRAM chip (EAM 1), words of
; three byte lanes (mode 5), one wait state more than the least
device dv0 81044
display off
change ecsr $88000d
change ebar0 $100
change edwr0 $123456
step 20
evaluate h ecsr
; the word in its layout space e13, and its lanes in em
evaluate h e13:$100
display em:$400..$403
; a word written to the layout space reads back through edrr0
change e13:$200 $abcdef
change ebar0 $200
change eor0 0
step 20
evaluate h edrr0
evaluate h ecsr
; DRAM with 8 row bits (EAM 4) and a refresh due every 4 clocks, on a
; device of its own
device dv1 81044
device dv0 off
device dv1
display off
change ercr $8c0003
change ecsr $800025
change ebar0 $1234
change edwr0 $654321
step 40
evaluate h e37:$1234
evaluate h em:$25034
change ebar0 $1234
change eor0 0
step 40
evaluate h edrr0
; 81077: a word mode without lanes completes at once and leaves the
; interface free
device dv2 81077
device dv1 off
device dv2
display off
change ecsr $810000
change edwr0 $777777
step 2
evaluate h ecsr
change eor0 0
step 2
evaluate h ecsr
evaluate h edrr0
