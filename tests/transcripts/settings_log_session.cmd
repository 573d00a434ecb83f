log
log s sess -o
radix
streams d
log
log off s other
log s
log off s sess
radix f
log s old -a
radix
log s old -c
log
radix
log off
log
quit
