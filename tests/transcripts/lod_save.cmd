change p:0 $0af080
change p:1 $001234
change x:1 $000abc
change l:$20 $000001000002
save p:0..9 prog -o
save p:$10..$11 x:0..1 l:$20 prog -a
save x:0 prog -c
save p:0..$ff x:0..$20 session1 -a
save p:0..9 prog.CLD -o
change p:0..9 0
load m prog.CLD
display p:0..2
load d prog
load b $100 bw
display p:$110..$115
load s nosuch
save s nodir/st
save p:0..9
save p:0..9 -o
load
