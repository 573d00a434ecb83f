; What the peripherals' work leaves behind comes back from a state file where
; the chip can be brought to it; where it cannot, the load names the register
; with its saved and its loaded value.
display off
; the DAX's status register takes the core's writes: given back
device dv0 81111
change xstr $11
display xstr
save s st -o
force r
load s st
display xstr
; the timer's count-end flag (TS) comes only from its own count
device dv0 81022
change tcr $2
change tcsr $1
change pc 0
step 7
wait b
display tcsr
save s st -o
force r
load s st
display tcsr
device dv0 81300
change tcr1 $2
change tcsr1 $1
change pc 0
step 7
wait b
display tcsr1
save s st -o
force r
load s st
display tcsr1
; an SCI word in the shifter (TDRE set, TRNE clear) cannot be put back there
device dv0 81055
change pcc $3
change scr $7bcc
change sccr $1
change stx $55
change pc 0
step 7
wait b
display ssr
save s st -o
force r
load s st
display ssr
; the SSI's underrun and frame-sync flags come from its own frames
device dv0 81022
change pcc $1ff
change cra $6100
change crb $1230
change pc 0
step 300
wait b
display ssisr
save s st -o
force r
load s st
display ssisr
; the external memory interface's busy and read-full bits come from its accesses
device dv0 81044
change ecsr $fd4cb8
change ercr $6c5744
change ewor $f8a885
change eor0 $1cce9c
change ebar0 $392684
change edwr0 $f25bc8
change pc 0
step 7
wait b
display ecsr
save s st -o
force r
load s st
display ecsr
; a word it queued behind an access in flight is not queued again: that
; would start another access
change ecsr $b80005
change edwr0 $e7706f
change edwr1 $1c246f
display ecsr
save s st -o
force r
load s st
display ecsr
