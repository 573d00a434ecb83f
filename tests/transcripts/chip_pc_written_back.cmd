; the pc shown at a stop written back changes nothing: the timer's fast
; interrupt ends each wait; r2 counts the interrupts and ends at 6 as in
; the run without stops
asm p:$3c move (r2)+
asm p:$3d nop
asm p:$40 move #$90,r3
asm p:$41 move #>11,x0
asm p:$43 move x0,x:$ffdf
asm p:$45 move #$10000,x0
asm p:$47 move x0,x:$ffff
asm p:$49 andi #$fc,mr
asm p:$4a move #>3,x0
asm p:$4c move x0,x:$ffde
asm p:$4e clr a
asm p:$4f do #6,$58
asm p:$51 wait
asm p:$52 add x0,a
asm p:$53 move a,x:(r3)+
asm p:$54 move (r1)+
asm p:$55 rep #5
asm p:$56 move (r4)+
asm p:$57 nop
asm p:$58 debug
display off
display on pc r2
change pc $40
go
wait b
display
; stopped while the chip waits: its pc written back
force r
change r2 0
change pc $40
step $17
display
change pc $51
go
wait b
display
; the same, with go from the pc shown
force r
change r2 0
change pc $40
step $17
display
go $51
wait b
display
; at the boundary where the interrupt is taken pc shows the vector's first
; word, and writing it back keeps the interrupt in flight
force r
change r2 0
change pc $40
step $1c
display
change pc $3c
go
wait b
display
