; two 81022 in an SSI network under a program (tests/sim_progs/ssi_net.src):
; dv0 sends six words on its own bit clock and frame sync, dv1 receives
; them through pin links (its sck, sc2 and srd follow dv0's sck, sc2 and
; std). 24-bit words, two a frame, PM 1 with the prescaler (PSR): dv0's
; timed ssi output stream (txw.tio) shows each word as it starts out, one
; every 96 x (PM + 1) x 8 = 1536 clocks
device dv0 81022
device dv1 81022
display off
load ssi_net
change x:$10 $e101
change x:$11 $1f8
change x:$12 $1a30
change x:$13 $100
change x:$100 $123456
change x:$101 $abcdef
change x:$102 $000001
change x:$103 $800000
change x:$104 $5a5a5a
change x:$105 $0f0f0f
change pc $40
output t ssi txw
device dv1
display off
load ssi_net
change x:$10 $e101
change x:$11 $1f8
change x:$12 $2a00
change x:$16 $200
change x:$17 6
change pc $50
input pc6 dv0:pc6
input pc5 dv0:pc5
input pc7 dv0:pc8
input
go
display x:$200..$205
evaluate cyc
