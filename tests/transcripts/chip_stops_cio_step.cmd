; step N through calls of the C library's send and receive entries: each
; request on the way is served and the count goes on behind the entry (x:$180
; takes the answer of the write, 2 written and the error code -1); a step
; that ends on the entry serves it there, and the step from the entry runs
; its word without serving it again
; The simulator shows the same: sim_stops_cio_step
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
step 3
wait b
display pc r1 r2 sp
change x:$1ff $110 x:$1fe 2
change pc $a0
step 3
wait b
display pc r1 r2 sp
change x:$1ff $180
asm p:$a0 jsr $61
change pc $a0
step 3
wait b
display pc r1 r2 sp x:$180..$181
; the same requests, each step ending on the entry, then going on from it
change x:$1ff $100 x:$1fe 3 x:$180 0 x:$181 0 r1 0 r2 0
asm p:$a0 jsr $60
change pc $a0
step
wait b
display pc sp
step 2
wait b
display pc r1 sp
change x:$1ff $110 x:$1fe 2
change pc $a0
step
wait b
step 2
wait b
change x:$1ff $180
asm p:$a0 jsr $61
change pc $a0
step
wait b
display pc sp
step 3
wait b
display pc r1 r2 sp x:$180..$181
; the three calls in one step of nine: the header, the data and the
; answer, each request taken from its own frame (r6)
change x:$180 0 x:$181 0 r1 0 r2 0
change x:$2ff $110 x:$2fe 2 x:$3ff $180
asm p:$b0 jsr $60
asm p:$b1 move #$300,r6
asm p:$b3 jsr $60
asm p:$b4 move #$400,r6
asm p:$b6 jsr $61
asm p:$b7 move (r1)+
asm p:$b8 debug
change x:$1ff $100 x:$1fe 3 r6 $200
change pc $b0
step 9
wait b
display pc r1 r6 sp x:$180..$181
