; the timer interrupt program of sim_timer_irq on the emulated hardware: mode
; 0 with tcr = 9 interrupts every 20 clocks, the fast interrupt adds 1 to
; r2; after the set-up and 200 more instructions r2 counts 85 interrupts,
; as in the simulator
load timer_irq
change pc $40
display off
step 7
wait b
evaluate h tcsr
step 200
wait b
evaluate r2
display pc
; the debugger's reads leave TS; the acknowledges clear it
evaluate h x:$ffde
; a write of tcsr from the debugger reaches the chip as a bus write, like a
; change of x:$ffde in the simulator: it keeps a running count. Three jmps
; are 12 clocks, so TS (20 clocks after the first write) is set here, where
; the simulator's register write of tcsr restarts the count and leaves it
; clear
display off
change tcsr 0
change tcr 9
change tcsr 1
step 3
wait b
change tcsr 1
step 3
wait b
evaluate h tcsr
