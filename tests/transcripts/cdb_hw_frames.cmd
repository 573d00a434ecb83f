; set, called from both, called from main: each call keeps its return
; address on the hardware stack, and every frame finds its own there.
load fxrun
display off
change pc 0 sp 0
break set
go
wait b
where
up
up
up
down
down
down
up 2
frame
frame #1
frame #3
down 2
down 1
; the walk leaves the hardware stack as it found it, and marks none of its
; registers changed (the step changes r1 only)
step
wait b
log s marks -o
where
display sp ssh ssl r1
log off
; the program returns through the same stack: set again, from main
go
wait b
where
break off
go
wait b
