; a "call" directive on a do and a call directive with a wrong option: the
; warnings while profiling starts, then no subroutine reports
device dv0 81022
load small.cld
change pc $40
log p prof
go
log off p
