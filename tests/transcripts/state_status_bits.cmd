; the SCI's pins on: ssr's TDRE and TRNE come back from a state file
change x:$ffe1 2
display x:$fff1
save s sci2 -o
force r
load s sci2
display x:$fff1
; a word waits for the host (HTDE clear): it waits again, and the load says
; which word it wrote, since htx cannot be read back: the word the debugger
; wrote at its address
change x:$ffe0 1
change x:$ffeb $123456
display x:$ffe9
save s host -o
force r
load s host
display x:$ffe9
; the same for a word written through each transmit register
force r
change htx $123456
save s hx -o
force r
load s hx
display x:$ffe9
force r
change pcc $1ff
change stx $55
display x:$fff1
save s sx -o
force r
load s sx
display x:$fff1
force r
change pcc $1ff
change tx $654321
display x:$ffee
save s tx -o
force r
load s tx
display x:$ffee
; after a run the word that waits may be the program's: it is not known, and
; the load says that it was lost
force r
change htx $123456
display off
change pc 0
step 1
wait b
display x:$ffe9
save s hx -o
force r
load s hx
display x:$ffe9
