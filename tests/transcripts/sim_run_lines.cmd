; source lines stepped in the simulator on the fixture: moves, calls and returns
device dv0 81022
load fxrun
display off
change pc 0
step
step li
; step li at the call of both goes in and runs to its body; next li runs
; over the call of set
step li
next li
; finish runs to the return of both: main, after its call
finish
list .
; next li counts two lines, over both calls
change pc $4e
next 2 li
; trace li shows each line it counts; go runs main to its end
change pc $4e
view r
trace 3 li
go
display x:$20..$21
