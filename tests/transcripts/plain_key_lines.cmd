change p:0..9 $000001
save p:0..9 out
; over an existing file: a line that is a, o or c answers
save p:0..9 out
o
; any other line cancels the command and runs as the next one
save p:0..9 out
change x:$11 $123456
display x:$11
save p:0..9 out

save p:0..9 out
 a 
; wait without a count takes an empty line as its key
wait

; another line ends the wait as well and runs as the next command
wait
change x:$10 $654321
display x:$10..$11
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
; the shell command's "Type return to continue" takes an empty line
system true

; another line goes on as the key would and runs as the next command
system true
evaluate 7
