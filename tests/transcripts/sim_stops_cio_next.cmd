; a call of the C library's send entry: next over it serves the request
; and stops behind the call; a breakpoint on the entry stops there with the
; call's frame (sp 1), and the go from there serves nothing again and
; returns
; The emulated chip shows the same: chip_stops_cio_next
device dv0 81022
load fxrun
display off
change r6 $200
; write "hi" on descriptor 1: the header, then the data
change x:$100 3 x:$101 1 x:$102 2 x:$110 $68 x:$111 $69
change x:$1ff $100 x:$1fe 3
asm p:$a0 jsr $60
asm p:$a1 move (r1)+
asm p:$a2 move (r2)+
asm p:$a3 debug
asm p:$a4 debug
change pc $a0
next
display pc r1 sp
change x:$1ff $110 x:$1fe 2
change pc $a0
next
display pc r1 sp
; the answer, 2 written
change x:$1ff $180
asm p:$a0 jsr $61
change pc $a0
next
display pc r1 sp x:$180..$181
; the same request with a breakpoint at the send entry
change x:$1ff $100 x:$1fe 3 x:$180 0 x:$181 0
asm p:$a0 jsr $60
break p:$60
change r1 0 r2 0
change pc $a0
go
display pc sp
go
display pc r1 r2 sp
change x:$1ff $110 x:$1fe 2
change r1 0 r2 0
change pc $a0
go
display pc sp
go
display pc r1 r2 sp
change x:$1ff $180
asm p:$a0 jsr $61
change r1 0 r2 0
change pc $a0
go
display pc r1 r2 sp x:$180..$181
