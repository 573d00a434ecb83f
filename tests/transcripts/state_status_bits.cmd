; the SCI's pins on: ssr's TDRE and TRNE come back from a state file
change x:$ffe1 2
display x:$fff1
save s sci2 -o
force r
load s sci2
display x:$fff1
; a word waits for the host (HTDE clear): it waits again, and the load says
; which word it wrote, since htx cannot be read back
change x:$ffe0 1
change x:$ffeb $123456
display x:$ffe9
save s host -o
force r
load s host
display x:$ffe9
