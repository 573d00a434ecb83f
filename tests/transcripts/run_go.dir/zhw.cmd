; hardware breakpoints: a data write and a counted program fetch
asm p:1 move r0,x:$10
change r0 0
change pc 0
break w x:$10
break p:$0 3
break #2 e
go
wait b
display r0
break #1 e
go
wait b
display r0 x:$10
break off
