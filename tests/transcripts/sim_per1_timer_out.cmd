; the timer in mode 0 with tcr = 9 interrupts every 2 * 9 + 2 = 20 clocks;
; its fast interrupt counts in r2 and writes r2 to x:$20. r2 itself cannot
; carry a stream (only rows with the stream flags can), so the timed output
; stream is on x:$20: consecutive lines are 20 cycles apart, and r2 ends
; equal to the number of lines
device dv0 81022
load timer_out
change pc $40
display off
output t x:$20 r2t
step 207
output off
evaluate r2
