log s sess -o
cchange
5



$zz
7

cchange x:$10
$abc



cchange xptr
0.5

cdisplay flag xptr yptr x:$f#2
log c cmds -o
cchange x:0
1

log off c
cchange flag 9
cmds
cdisplay flag
log off s
