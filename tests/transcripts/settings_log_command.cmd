log c demo
radix f
streams d
radix
log c
log off c
radix h
streams e
demo
radix
streams
quit
