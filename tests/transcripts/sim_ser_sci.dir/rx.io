; rxd levels, 64 clocks a bit: start bit, 8 data bits from bit 0 up,
; even parity, stop bit
1 #192
; A
0 #64 1 #64 0 #64 0 #64 0 #64 0 #64 0 #64 1 #64 0 #64 0 #64 1 #64
; B, parity bit wrong
0 #64 0 #64 1 #64 0 #64 0 #64 0 #64 0 #64 1 #64 0 #64 1 #64 1 #64
; C, stop bit 0
0 #64 1 #64 1 #64 0 #64 0 #64 0 #64 0 #64 1 #64 0 #64 1 #64 0 #64
; the line back up after the break
1 #128
; D
0 #64 0 #64 0 #64 1 #64 0 #64 0 #64 0 #64 1 #64 0 #64 0 #64 1 #64
1
