; words under software breakpoints that a DO loop's pass rewrites, with
; what it read from P memory: a word writing its own address (halting,
; noting and counting breakpoints) and the step over one writing the
; planted word behind it. Each run ends as the simulator's run of the same
; program without stops does.
; The simulator shows the same: sim_stops_self_write_loop
display off
asm p:$40 do #4,$46
asm p:$42 movem p:(r4)+,x1
asm p:$43 jsr $50
asm p:$44 move (r1)+
asm p:$45 nop
asm p:$46 nop
asm p:$47 debug
asm p:$48 jmp $47
asm p:$52 rts
asm p:$80 move (r3)+
asm p:$81 move (r3)+
asm p:$82 move (r3)+
asm p:$83 move (r3)+
; a halting breakpoint on the word that writes itself: a go per pass
change r1 0 r2 0 r3 0 r4 $80 r6 $50
asm p:$50 movem x1,p:(r6)
asm p:$51 move (r2)+
change pc $40
break al p:$50
go
wait b
go
wait b
go
wait b
go
wait b
go
wait b
go
wait b
break off
display pc r1 r2 r3 r4
display p:$50 p:$51
; noting and counting breakpoints there and on the read
change r1 0 r2 0 r3 0 r4 $80 r6 $50
asm p:$50 movem x1,p:(r6)
asm p:$51 move (r2)+
change pc $40
break al p:$50 n
break al p:$42 i1
go
wait b
break off
display pc r1 r2 r3 r4
display p:$50 p:$51
; the step over the word writes the planted word behind it
change r1 0 r2 0 r3 0 r4 $80 r6 $51
asm p:$50 movem x1,p:(r6)
asm p:$51 move (r2)+
change pc $40
break al p:$50
break al p:$51
go
wait b
go
wait b
go
wait b
go
wait b
go
wait b
go
wait b
go
wait b
go
wait b
go
wait b
break off
display pc r1 r2 r3 r4
display p:$50 p:$51
