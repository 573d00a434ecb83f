; the SCI of 81022 under a program (tests/sim_progs/sci.src)
device dv0 81022
load sci
display off
; sending 10-bit frames (WDS 2), CD 0: a bit every 64 clocks. The txd line
; (tx.tio, its changes by cycle) shows the idle frame from the enable, 'A'
; and 'B' from bit 0 up between start and stop bits, then the break (ten
; zeros) while the program holds SBK, and the line up again after it; the
; sci output stream (txc.tio) has each frame as it is loaded: IDLE, the
; characters, BREAK
change x:$10 7
change x:$11 $202
change x:$12 0
change x:$13 $100
change x:$14 $100
change x:$100 $41
change x:$101 $42
change x:$102 0
output t txd tx
output t sci txc
change pc $40
change cyc 0
go
evaluate cyc
output off
; receiving 11-bit frames with even parity (WDS 4) from a pin stream on
; rxd, a bit every 64 clocks: 'A', then 'B' with a wrong parity bit (PE),
; 'C' with a stop bit 0 (FE), and 'D' once the line is back up; ssr and srx
; of each frame from x:$200 on
change x:$10 7
change x:$12 0
change x:$15 $104
change x:$16 $200
change x:$17 4
input rxd rx
change pc $60
go
display x:$200..$207
input off
; the characters from a stream on the SCI itself, one at the end of each
; frame time: 'A', a break (FE with srx 0), 'D'
input sci rxc
change x:$17 3
change x:$200 0
change pc $60
go
display x:$200..$205
input off
