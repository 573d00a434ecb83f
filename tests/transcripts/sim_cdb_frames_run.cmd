; Every run command and every stop in the simulator drops the frames built
; before it: where shows the new pc and C names resolve in its scope.
device dv0 81022
load fxrun
display off
; pick with its frame set up: first (fp-2) 3, second (fp-3) 7; it returns
; into main on the hardware stack
change pc $80 r0 $100 r6 $200 sp 1 ssh $4f x:$1fe 7 x:$1ff 3
step 2
where 1
evaluate {second}
step 4
where 1
evaluate {second}
; into set, over a line, to the end of set, two traced instructions
step
where 1
next
where 1
finish
where 1
trace 2
where 1
; a breakpoint's command sees where the program stands at each hit: set
; called from both, then from main
change pc 0 sp 0
step
where 1
break p:$41 x where 2
go :2
where 2
break off
go
where 1
