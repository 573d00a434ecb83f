; the C library's entries called in a loop, the send entry's word reading
; x:$10: a data breakpoint's stop behind that read lands on the receive
; entry, whose request is served at that stop (x:$100 takes the answer of
; the write request, 2 written and the error code -1); the go from there
; leaves the entry without serving it again
; The emulated chip shows the same: chip_stops_cio_landing
device dv0 81022
load fxrun
display off
change r6 $200
; write two words on descriptor 1: the header, then the data
change x:$100 3 x:$101 1 x:$102 2
change x:$1ff $100 x:$1fe 3
asm p:$60 move x:$10,x0
asm p:$a0 do #3,$a5
asm p:$a2 jsr $60
asm p:$a3 jsr $61
asm p:$a4 move (r1)+
asm p:$a5 debug
asm p:$a6 debug
break r x:$10
change pc $a0
go
display pc x:$100..$101
go
display pc x:$100..$101
go
display pc x:$100..$101
go
display pc r1 x:$100..$101 x:$180..$181
; a breakpoint at the send entry and a data breakpoint that counts its
; read: one pass of the loop, one count
break off
break p:$60
break r x:$10 i2
change r1 0
change x:$100 3 x:$101 1 x:$102 2
change pc $a0
go
display pc sp cnt2 x:$100..$101
go
display pc sp cnt2 x:$100..$101
go
display pc sp cnt2 x:$100..$101
go
display pc r1 cnt2 x:$100..$101
