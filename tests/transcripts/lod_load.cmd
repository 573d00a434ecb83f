load t
disassemble p:0..1
display x:$10..$11 x:$20 y:$20 pc
change x:$10 $55
load bad
load empty
load half
load nosuch
display x:$10..$11
