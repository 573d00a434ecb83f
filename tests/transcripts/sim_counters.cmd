; the counter group: cyc counts clocks, ictr instructions
display off
display on pc cyc ictr cnt1 cnt2 cnt3 cnt4
trace 3
step 4
; writes reach cnt1-cnt4, cyc and ictr; a value of more than 24 bits too
change cnt1 $12345678
change cnt4 7
change ictr 100
change cyc 0
display
; evaluate and watch give the decimal of all 32 bits
evaluate cnt1
evaluate d cnt1
change cnt2 $1000000
evaluate u cnt2
change cnt3 $ffffffff
evaluate cnt3
change cyc $1000005
evaluate cyc
watch d cnt3
watch u cnt3-1
watch
watch off
change cyc 0
; eof, jump and stop keep showing their sources
change eof 5
change jump 5
change stop 5
evaluate eof
evaluate jump
evaluate stop
; a write of pc restarts the counters
step 2
change pc $40
display
