; profiles of the small program (small.asm, made with the object-file
; writer): first with nothing executed (static reports only, static.log),
; then of a run: the session lines, then every report in prof.log
device dv0 81022
load small.cld
log p static
log off p
change pc $40
log p prof
go
log off p
