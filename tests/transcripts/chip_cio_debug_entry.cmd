; the program's own debug word at the C library's send entry: the request
; is served there, and that debug word then stops the program behind it, at
; the receive entry, whose request is served at that stop (the answer of
; the open goes where the name was); the file is opened and written as
; without it
; The simulator shows the same: sim_stops_cio_debug_entry
load fxrun
display off
asm p:$60 debug
change r6 $200
; open "out.txt" for writing, created and truncated: flags $19, 7 characters
change x:$100 0 x:$101 $19 x:$102 7
change x:$1ff $100 x:$1fe 3
change pc send_call
go
wait b
display pc
change x:$110 $6f x:$111 $75 x:$112 $74 x:$113 $2e
change x:$114 $74 x:$115 $78 x:$116 $74
change x:$1ff $110 x:$1fe 7
change pc send_call
go
wait b
display pc x:$110..$111
; the answer: descriptor 3, and the error code -1 of no error
change x:$1ff $180
change pc receive_call
go
wait b
display x:$180..$181
; write "hi" on descriptor 3: the header, then the data; 2 written
change x:$100 3 x:$101 3 x:$102 2
change x:$1ff $100 x:$1fe 3
change pc send_call
go
wait b
change x:$110 $68 x:$111 $69
change x:$1ff $110 x:$1fe 2
change pc send_call
go
wait b
change x:$1ff $180
change pc receive_call
go
wait b
display x:$180..$181
; close descriptor 3: result 0
change x:$100 1 x:$101 3
change x:$1ff $100 x:$1fe 2
change pc send_call
go
wait b
change x:$1ff $180
change pc receive_call
go
wait b
display x:$180..$181
display pc
