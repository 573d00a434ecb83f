; the peripheral models through the debugger's registers and memory
device dv0 81022
display off
; timer: tcr = 9, a debugger write of tcsr enables mode 0 with its interrupt
change tcr 9
change tcsr 3
; TS comes at the 20th clock (2 * 9 + 2) after the enable
step 8
evaluate cyc
evaluate h tcsr
step 1
evaluate cyc
; TS is set; reads of the debugger leave it
evaluate h x:$ffde
evaluate h x:$ffde
evaluate h tcsr
; host: a word from the host through its transmit bytes, once the program
; (here a memory write) gives port B to the host
change txh $12
change txm $34
change txl $56
step 1
evaluate h hrx
change x:$ffe0 1
evaluate h pbc
step 1
evaluate h hrx
evaluate h hsr
evaluate h isr
; and a word to the host: htx to the receive bytes
change x:$ffeb $abcdef
step 1
evaluate h rxh
evaluate h rxm
evaluate h rxl
evaluate h isr
; a host command: HC with vector $13 sets HCP
change cvr $93
evaluate h hsr
evaluate h cvr
; port B: general-purpose pins read back through the data register
change x:$ffe2 $f
change x:$ffe4 $5
evaluate h pbd
; the watchdog of 81055 runs out every (0 + 1) * 2^(0 + 2) clocks
device dv1 81055
device dv1
display off
change wcr 0
change wcsr $30
step 2
evaluate cyc
evaluate h x:$ffe6
evaluate h wcsr
; the PWM's reset state
evaluate h pwacsr0
evaluate h pwbcsr0
