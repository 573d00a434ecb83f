; A state file is not written while another device runs: one line says
; why, and no file is left
device dv1 81044
device dv1
asm p:$40 jmp $40
change pc $40
go
device dv0
save s st -o
