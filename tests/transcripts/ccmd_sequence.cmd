log s sess -o
cchange y:0 $2 y:1 $104 y:2 $1234 y:3 $ffff y:4 $10a y:5 1
cchange x:$10 $0af080 x:$11 $40 xptr $10 yptr 0 flag 0
ctrace 2
cdisplay flag xptr yptr y:0..5
cstep
cdisplay flag
cstep
cchange yptr 0 xptr $10 flag 0
cstep 3
cchange yptr 0 xptr $10 flag 0
cgo
cdisplay flag
cgo 4
cg 0
cchange yptr $1ff
ctrace
cstep
cdisplay yptr y:0..5
ctrace 0
cgo q
log off s
