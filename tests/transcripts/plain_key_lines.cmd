change p:0..9 $000001
save p:0..9 out
; over an existing file: one line answers, its first character is the key
save p:0..9 out

x
o
save p:0..9 out
change p:0 $123456
display p:0
save p:0..9 out
a
; wait without a count takes the next line whole
wait
change p:1 $654321
display p:0..1
; a field edit takes one line as its text; an empty line steps on
asm p:0
jmp $5

move #$10,x0


disassemble p:0..3
change x:0
$12

$34

display x:0..2
