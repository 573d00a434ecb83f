; deep calls itself 2,000 times (its 2,000th flag is set) and stops at the
; debug instruction; the backtrace ends after 1,024 frames.
load fxrun
display off
change pc $87 r0 $2000 r6 $2000 r1 $1000 sp 1 ssh $4f
change x:$17cf 1
go
wait b
where 2
where -2
frame #`1023
up
frame #`1024
; a frame chain that points at itself (sum's saved frame pointer is its
; own, its return address inside sum) also ends after 1,024 frames
load fx
change pc $52 r0 $8 r6 $b
change x:$5 4 x:$6 $8 x:$7 $52
where 2
where -1
frame #`1024
