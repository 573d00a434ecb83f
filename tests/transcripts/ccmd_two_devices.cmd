log s sess -o
cchange dv1 flag 5 y:0 2 y:1 1 xptr $20
cdisplay dv0,1 flag xptr
cstep dv0,1
cgo dv1 0
csave dv1 y:0..1 one
cload dv0 one
cdisplay dv0,1 y:0..1
log off s
