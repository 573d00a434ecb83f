; SPI between two 81044 (tests/sim_progs/shi.src):
; dv0 master, dv1 slave; pins by the SHI's order: pb0 mosi, pb1 ss, pb2
; miso, pb3 sck. 24-bit words (HM1), CPHA 1, 16 clocks a clock level.
; dv1's mosi and sck follow dv0's, dv0's miso follows dv1's; dv0's ss is
; held high (no other master), dv1's low (selected). The words each side
; received, from x:$d0 on: the master's are the slave's and the other way
device dv0 81044
device dv1 81044
display off
device dv0
load shi
change x:$10 $3d
change x:$11 $49
change x:$13 $c0
change x:$c0 $123456
change x:$c1 $abcdef
change x:$c2 $0f0f0f
change x:$16 $d0
change x:$17 3
change x:$18 $20
input pb1 hi
input pb2 dv1:pb2
change pc $40
device dv1
display off
load shi
change x:$10 $1
change x:$11 $9
change x:$13 $c0
change x:$c0 $fedcba
change x:$c1 $654321
change x:$c2 $5a5a5a
change x:$16 $d0
change x:$17 3
input pb1 lo
input pb0 dv0:pb0
input pb3 dv0:pb3
change pc $58
go
display x:$d0..$d2
device dv1
display x:$d0..$d2
