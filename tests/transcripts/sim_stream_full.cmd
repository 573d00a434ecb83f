; An output stream the disk refuses is reported once, with its name and the
; reason, and written no more; the stream beside it keeps every line. The
; program writes r0 to x:(r0) and counts r0 up.
system ln -s /dev/full full.io

change r0 0
asm p:0 move r0,x:(r0)+
asm p:1 jmp 0
display off
output x:0..$ff full -o
output x:0..$ff good
step 20
step 20
output
output off
