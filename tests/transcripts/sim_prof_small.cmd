; a profile of the small program (small.asm, made with the object-file
; writer): the session lines, then every report in prof.log
device dv0 81022
load small.cld
change pc $40
log p prof
go
log off p
