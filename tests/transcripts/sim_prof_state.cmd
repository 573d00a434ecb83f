; A profiling session goes into a saved state and comes back with it (the
; LOG display shows it again after the load); a damaged side file is refused
; with a warning and no device profiles after that load.
device dv0 81022
asm p:$40 move #$10,r0
asm p:$41 jsr $50
asm p:$42 move a,x:(r0)+
asm p:$43 debug
asm p:$50 move x:$30,a
asm p:$51 rts
change pc $40
log p prof -o
break p:$51
go
save s st -o
log off p
log
load s st
log
system sed -i 's/^^pf.*/^pfdamaged/' st.sim; printf 'PFS1 damaged' > pfdamaged

log off p
load s st
log
