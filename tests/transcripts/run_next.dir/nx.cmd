; next runs over the call, step goes into it, finish runs to its return
asm p:0 jsr >$10
asm p:$10 nop
asm p:$11 rts
display off
next
wait b
change pc 0
step
wait b
finish
wait b
change pc 0
until p:$11
wait b
next 3
wait b
; next 2 over a one-word call: the call is entered by one step, then run to its return
change p:0 $000000
asm p:1 jsr <$10
change pc 0
next 2
wait b
display pc
; until an address the program never reaches leaves the device running
change p:3 $0c0003
change pc 0
until p:$50
display w
