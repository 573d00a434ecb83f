; a folder where a file is read gets its own error
input x:0 d5
input
redirect stdin d6
redirect
dm
load dl
load m dc.cld
load d dc.cld
load s ds
load b $100 dl
cload dl
