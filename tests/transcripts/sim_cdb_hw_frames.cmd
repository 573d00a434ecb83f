; set, called from both, called from main: each call keeps its return
; address on the hardware stack, and every frame finds its own there.
device dv0 81022
load fxrun
display off
change pc 0 sp 0
break set
go
where
; the walk leaves the hardware stack as it found it
display sp ssh ssl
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
; the program returns through the same stack: set again, from main
go
where
break off
go
