log s sess -o
display v
log off s
