; the timer's interrupt paces a program: mode 0 with tcr = 9 raises it every
; 2 * 9 + 2 = 20 clocks, and the fast interrupt at its vector adds 1 to r2
device dv0 81022
load timer_irq
change pc $40
display off
; the set-up: tcr, ipr, the mask, then tcsr with TIE and TE
step 7
evaluate h tcsr
evaluate cyc
; from here r2 counts one interrupt every 20 clocks
step 100
evaluate cyc
evaluate r2
step 100
evaluate cyc
evaluate r2
; each acknowledge clears TS
evaluate h x:$ffde
