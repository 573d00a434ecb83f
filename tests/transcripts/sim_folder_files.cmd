; a folder where a file is read gets its own error
input x:0 d5
input t x:1 d5
input
redirect stdin d6
redirect
dm
load dl
load m dc.cld
load d dc.cld
load s ds
; a file a saved state names that has become a folder since
input off
system -c echo 5 > d7.io; echo 1 > d8.cio
input x:2 d7
redirect stdin d8
save s st -o
system -c rm d7.io d8.cio; mkdir d7.io d8.cio
load s st
input
redirect
