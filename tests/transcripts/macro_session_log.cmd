log s sess -o
; a comment line is ignored
outer
nosuch
bad
log off s
