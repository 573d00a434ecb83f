; I2C between two 81044 (tests/sim_progs/i2c.src): dv0 master, dv1 slave.
; Pins by the SHI's order: pb0 ha0, pb1 ha2, pb2 sda, pb3 scl. Each side's
; sda and scl follow the other's through a pull-up link: high unless a side
; pulls the line low. hckr $c: 4 clocks a clock level. 24-bit words (HM1),
; three bytes each. The slave's address: hsar $a00000 (HA6-HA2, $50) plus 2
; for ha2 held high, ha0 held low: $52; dv0 sends the address byte $a4
; ($52, write), three words, then the address byte $a6 ($53: nobody), and
; then leaves master mode
device dv0 81044
device dv1 81044
display off
device dv0
load i2c
change x:$10 $c
change x:$11 $4b
change x:$12 $a40000
change x:$13 $c0
change x:$c0 $123456
change x:$c1 $abcdef
change x:$c2 $5a0f3c
change x:$14 $48
change x:$15 $a60000
change x:$16 $b
change x:$17 3
change x:$18 $100
input pb2 dv1:pb2 pullup
input pb3 dv1:pb3 pullup
change pc $40
device dv1
display off
load i2c
change x:$11 $b
change x:$12 $a00000
change x:$13 $d0
change x:$17 3
input pb1 hi
input pb0 lo
input pb2 dv0:pb2 pullup
input pb3 dv0:pb3 pullup
change pc $68
go
; the words the slave received, in order; its hcsr: HBUSY (between a start
; and a stop), HRNE clear (all read)
display x:$d0..$d2
evaluate h hcsr
; the bus in dv1's view from here on (bus.tio: cycle, scl, sda): a start
; (sda falls while scl is high), the byte $a6 with no acknowledge (sda high
; while scl is high after the eighth bit), dv0's bus-error sequence (scl
; low, sda low, scl high), and after dv0 left master mode the stop (sda
; rises while scl is high); the slave, waiting for HBUSY clear, stops
output t pb3..pb2 bus
go
; x:$d3: the slave's hcsr after the stop: HBUSY clear
display x:$d0..$d3
evaluate h hcsr
; dv0's hcsr after the three words (x:$d0: HBER clear, every byte
; acknowledged) and after $a6 (x:$d1: HBER set); now HMST is clear
device dv0
display x:$d0..$d1
evaluate h hcsr
