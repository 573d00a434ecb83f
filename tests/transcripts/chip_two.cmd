; two converters with chips of different models run different programs at once
device dv1 81044
device dv1
asm p:$40 clr a
asm p:$41 move #1,x0
asm p:$42 do #$100,$45
asm p:$44 add x0,a
asm p:$45 debug
change pc $40
device dv0
load fir
change pc $40
display off
go dv0,1
wait dv0,1 b
display dv0 pc
display dv0 y:$80..$83
display dv1 pc a lc sp
