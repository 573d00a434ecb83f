; the input and output commands of the simulator: lists, numbers, errors
input x:$10 nosuch
output x:$100 nofolder/res
output x:$100 res
output t x:$100 rest
output #4 y:$0..$3 ranges -rd
output history hist
output t ehistory ehist
input t x:$20 tin
input #3 x:$21 uin
input y:$5 dv0:x:$40
output
input
input #3
output x:$100 off
output
output #1,4 off
output
input off
input
output off
output q x:1
input x:$10 term x
; the state file keeps the streams, a string output too
output x:$100 strs -rs
input #2 x:$21 uin -rd
save s st
output off
input off
load s st
output
input
