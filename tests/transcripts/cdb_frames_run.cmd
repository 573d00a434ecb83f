; Every run command and every stop on the running chip drops the frames built
; before it: where shows the new pc and C names resolve in its scope.
load fxrun
display off
; pick with its frame set up: first (fp-2) 3, second (fp-3) 7; it returns
; into main on the hardware stack
change pc $80 r0 $100 r6 $200 sp 1 ssh $4f x:$1fe 7 x:$1ff 3
step 2
wait b
where 1
evaluate {second}
step 4
wait b
where 1
evaluate {second}
; into set, over a line, to the end of set, two traced instructions
step
wait b
where 1
next
wait b
where 1
finish
wait b
where 1
trace 2
wait b
where 1
; a breakpoint's command sees where the program stands at each hit: set
; called from both, then from main
change pc 0 sp 0
step
wait b
where 1
break al p:$41 x where 2
go :2
wait b
where 2
break off
go
wait b
where 1
