; a token that is no value in a stream's data file is told once, with the
; file's name, its line and the token, when it is read; the stream then ends
; as at the end of its file and keeps its last good value
device dv0 81022
asm p:$40 move x:$10,x0
asm p:$41 move x:$10,x1
asm p:$42 move x:$10,y0
asm p:$43 nop
asm p:$44 nop
asm p:$45 debug
; memory, a timed memory word with a bad time, a pin with a binary byte, the
; data bus port with a bad number
input x:$10 word
input t y:$20 when
input pc0 pin
input portd bus
display off
display on x0 x1 y0 eof
change pc $40
go
display y:$20
; the streams stay at their end: nothing more is told
change pc $40
go
input
