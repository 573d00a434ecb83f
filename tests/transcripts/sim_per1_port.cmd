; port B's general-purpose pins in a program: pins 0-3 are outputs driven to
; 5, the others inputs; an untimed input stream on port B gives the levels
; of the input pins, one value for each read of pbd by the program (pb.io:
; 100, 200, 300, 400, 500); the reads of the debugger take none
device dv0 81022
input portb pb
load port_io
change pc $40
display off
; the set-up and the program's first read of pbd, kept in x:$100: the
; driven pins combined with the first input levels
step 7
display x:$100
; the debugger's reads show the same levels and consume nothing
evaluate h pbd
evaluate h x:$ffe4
; the program's next three reads take 200, 300 and 400
step 9
display x:$100..$104
input off
