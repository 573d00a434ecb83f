; C watch items keep their trees in the state file; breakpoint conditions
; are compiled again from their text when the file is read.
load fxrun
display off
change pc $82 r0 $200 x:$1fd 3 x:$1fe 1
watch {second + first}
watch h {second * 16}
break al p:$41 t({b == 2})
break al p:$85 t({second == 3})
watch
change pc 0
save s st -o
device dv0 81022
load s st
break
watch
change pc $82
watch
; the condition of #1 holds at the second call of set only
change pc 0
go
wait b
display pc
evaluate {b}
; a condition whose names the object file no longer has never fires: the
; program (restored from the file) passes p:$41 with b at 2
break off
break al p:$41 t({b == 2})
change pc 0
save s st -o
system cp fx.cld fxrun.cld

load s st
break
go
wait b
display pc
