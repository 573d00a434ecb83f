; File names show as they are: braces in a name are no markup, a failure
; gives its reason, and a path too long for the error line loses its middle,
; never the reason.
save p:0..1 br{a}/sub/x -o
system mkdir -p br{a}/sub

save p:0..1 br{a}/sub/x -o
load br{a}/sub/x
save s br{a}/sub/st -o
load s br{a}/sub/st
log s br{a}/sub/sess -o
log
log off s
redirect stdout br{a}/out -o
redirect stdout
redirect stdout nodir/out -o
redirect off
save p:0..1 nodir/dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd/x -o
