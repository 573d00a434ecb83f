; a device where a file is read is not read: it may never end
input x:0 nul
input
redirect stdin nul
nulm
load nul
load m nul.cld
load d nul.cld
load s nul
load b $100 nul
cload nul
; a file a saved state names that has become a device since
system -c echo 5 > d7.io; echo 1 > d8.cio
input x:2 d7
redirect stdin d8
save s st -o
system -c ln -sf /dev/null d7.io; ln -sf /dev/null d8.cio
load s st
input
redirect
