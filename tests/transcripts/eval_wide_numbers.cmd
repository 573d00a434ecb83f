asm p:$10 move x:$100000005,a
asm p:$18 jmp $ffff1234
asm p:$18 move #$100000005,x0
display p:$10..$19
change x:$100000005 7
display x:5
evaluate x:$100000005
evaluate 1<<$100000001
break al p:$1 $1000001
break al p:$2 $100000001
break
step $100000001
go :$100000001
