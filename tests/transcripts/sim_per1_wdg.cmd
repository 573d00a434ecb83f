; the watchdog of 81055 in a program: wcr = 3 and p = 1, so it runs out
; every (3 + 1) * 2^(1 + 2) = 32 clocks; each run-out sets WS and raises the
; NMI, whose fast interrupt at $1e adds 1 to r3
device dv0 81055
load wdg_nmi
change pc $40
display off
; the set-up: wcr, then wcsr with WE, WIE and p = 1
step 4
evaluate h wcsr
evaluate cyc
; 912 clocks later: 28 run-outs, 28 NMIs
step 100
evaluate cyc
evaluate r3
; WS stays set: the program never reads wcsr and the debugger's reads leave it
evaluate h x:$ffe6
evaluate h x:$ffe6
; a hardware reset stops it: wcsr is 0 and r3 counts no more
reset d
evaluate h wcsr
change pc $48
step 100
evaluate r3
