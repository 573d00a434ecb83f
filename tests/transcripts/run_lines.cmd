; source lines stepped on the running fixture: moves, calls and returns
load fxrun
display off
change pc 0
step
wait b
step li
wait b
; step li at the call of both goes in and runs to its body; next li runs
; over the call of set
step li
wait b
next li
wait b
; finish runs to the return of both: main, after its call
finish
wait b
list .
; next li counts two lines, over both calls
change pc $4e
next 2 li
wait b
; trace li shows each line it counts; go runs main to its end
change pc $4e
view r
trace 3 li
wait b
go
wait b
display x:$20..$21
