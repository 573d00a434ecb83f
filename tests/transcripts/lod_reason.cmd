; a memory file whose record runs past the end of its memory is named,
; with the reason, and nothing of it is loaded
load fill
load m fill.lod
load over
display x:0..1 p:$fffe..$ffff
load good
display x:0..1
; an input file in a folder that is not there: the path as typed
input x:$10 nodir/y
input x:$10 nodir/y.io
input
