change x:$20 $abcdef
change p:2 $000009
save x:$20 after -a
save x:$20 comment -a
save p:2 trailing -a
change p:0..2 0
change x:$10..$20 0
change y:$10 0
load after
display p:0..1
display x:$10..$11
display y:$10
display x:$20
display pc
change p:0..2 0
change x:$20 0
load comment
display p:0..1
display x:$20
display pc
change p:0..2 0
load trailing
display p:0..2
display pc
cchange y:4..5 $55
csave y:4..5 conv -a
cchange y:0..$10 0 x:8 0
cload conv
cdisplay y:0..7 x:8
