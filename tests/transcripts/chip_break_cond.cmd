; a conditional software breakpoint whose condition does not hold passes:
; the instruction under it runs all the same
asm p:$40 clr a
asm p:$41 move #>1,x0
asm p:$43 add x0,a
asm p:$44 add x0,a
asm p:$45 add x0,a
asm p:$46 debug
display off
display on pc a
change pc $40
break eq p:$44
go
wait b
display
; under a two-word instruction: its extension word does not run as one
asm p:$44 move #>$10,x1
asm p:$46 add x1,a
asm p:$47 debug
change pc $40
break eq p:$44
go
wait b
display
; a condition that holds stops there, and go goes on from it
break off
change pc $40
break ne p:$44
go
wait b
display
go
wait b
display
