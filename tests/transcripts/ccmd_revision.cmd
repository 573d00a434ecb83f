log s sess -o
display v
cdisplay x:8
cchange x:8 $0d2
display v
log off s
