; sixteen nested calls: the sixteenth sets the stack error (sp $10, its
; value lost) and the stack-error vector's debug instruction stops the run
device dv0 81022
load stack
change pc $40
go
display sp
evaluate ictr
