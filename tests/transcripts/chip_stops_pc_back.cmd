; the pc a stop shows, written back, changes nothing: stopped in a loop of
; reads with external wait states while the timer's fast interrupt counts
; in r2, in a rep, and in the long interrupt of an illegal word (its
; vector's jsr at $3e pushes $3f only as the interrupt's return): each ends
; as the run without the write (r1 $20 and r2 $31; r4 5; r1 4 and r5 4
; with sp 0)
; The simulator shows the same: sim_stops_pc_back
display off
asm p:$3c move (r2)+
asm p:$3d nop
asm p:$40 move #>5,x0
asm p:$42 move x0,x:$ffdf
asm p:$44 move #$10000,x0
asm p:$46 move x0,x:$ffff
asm p:$48 andi #$fc,mr
asm p:$49 move #>$3330,x0
asm p:$4b move x0,x:$fffe
asm p:$4d move #>3,x0
asm p:$4f move x0,x:$ffde
asm p:$51 move #$2000,r3
asm p:$53 do #20,$58
asm p:$55 move x:(r3)+,a
asm p:$56 move a,x:(r3)
asm p:$57 move (r1)+
asm p:$58 move #0,x0
asm p:$5a move x0,x:$ffde
asm p:$5c debug
change pc $40
until p:$56
wait b
display pc r1 r2
change pc pc
go
wait b
display pc r1 r2 r3
asm p:$60 rep #5
asm p:$61 move (r4)+
asm p:$62 move (r5)+
asm p:$63 debug
change r4 0 r5 0
change pc $60
step 3
wait b
display pc r4
change pc pc
go
wait b
display pc r4 r5
asm p:$3e jsr $70
asm p:$40 do #4,$46
asm p:$42 move (r1)+
asm p:$43 illegal
asm p:$44 move (r2)+
asm p:$45 nop
asm p:$46 move (r3)+
asm p:$47 debug
asm p:$70 move (r5)+
asm p:$71 move ssl,x:(r6)+
asm p:$72 rti
change r1 0 r5 0 r6 $20
change pc $40
step 3
wait b
display pc sp
change pc pc
go
wait b
display r1 r5 sp
