; the SAI of 81044 under a program (tests/sim_progs/sai.src), master at
; its fastest bit clock (brc $100)
device dv0 81044
load sai
display off
change x:$10 $100
; receiving, both data inputs on: each transfer takes the next pair of the
; input stream ("aa:dd", then "11:22"); rx0 and rx1 of two transfers from
; x:$c0 on, with 24-bit words, then with 16-bit words ($AA00)
input sai rx
change x:$11 $1b
change x:$16 $c0
change x:$17 2
change pc $40
go
display x:$c0..$c3
input off
input sai rx
change x:$11 $b
change pc $40
go
display x:$c0..$c3
input off
change x:$11 0
; sending: the three transmitters with 24-bit words, three transfers from
; the words at x:$d0 on; the timed output stream (tx.tio) gets tx0:tx1:tx2
; of each transfer by cycle (the first one goes out before the program's
; first words are in)
change x:$12 $1f
change x:$17 3
change x:$13 $d0
change x:$d0 $111111
change x:$d1 $222222
change x:$d2 $333333
change x:$d3 $abcdef
change x:$d4 $000001
change x:$d5 $800000
change x:$d6 $fedcba
change x:$d7 $7fffff
change x:$d8 $000100
output t sai tx
change pc $60
go
output off
; 16-bit words to a decimal stream: the first transfer sends what the
; registers held, then the words from x:$d0 on again
output t sai txd -rd
change x:$12 $f
change pc $60
go
output off
