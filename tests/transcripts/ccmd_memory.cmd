log s sess -o
cdisplay flag xptr yptr
cchange y:0..9 $123456 x:2#3 $a flag 0.5 yptr -1
cdisplay flag yptr y:0..9 x:0#6 y:5..2 p:0
cchange x:5..3 7
cdisplay x:3..5
cdisplay y:$fe..$101
cdisplay q:5
cdisplay
cchange y:0..3
csave y:0..9 seq
csave x:0#6 seq -a
cchange y:0..$ff 0 x:0 0 x:2..$ff 0
cdisplay y:0..9 x:0#6
cload seq
cdisplay y:0..9 x:0#6
csave y:0#4 old -a
csave y:0 old -c
csave y:$fe..$101 old -a
csave y:$fe..$101 part
cload missing
system ls -A

log off s
