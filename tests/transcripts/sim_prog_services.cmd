; a program with the services: a read breakpoint halts once, then notes every
; pass; a write breakpoint counts; the output streams take what the program
; writes; the history streams and command show the executed instructions
asm p:0 move x:$10,a
asm p:1 move a,x:$20
asm p:2 move x:$10,b
asm p:3 move #>1,x0
asm p:5 move x0,x:$100
asm p:7 move #>2,x0
asm p:9 move x0,x:$100
asm p:$b move #>3,x0
asm p:$d move x0,x:$100
asm p:$f debug
change x:$10 7
break r x:$10
output x:$100 res
output t x:$100 rest
output history hist
go
break #1 n
break w x:$20 i1
go
evaluate cnt1
history
output off
; an input stream feeds the program's reads of x:$10
input x:$10 vals
break off
change pc 0
go
evaluate a
evaluate b
