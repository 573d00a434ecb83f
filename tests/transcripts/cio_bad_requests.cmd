; Requests the service refuses each get an error answer [-1, code] (EINVAL
; 9, EBADF 8), change nothing, and the next request is served. Words as in
; cio_requests: request at x:$100, name or data at x:$110, answer at x:$180.
load fxrun
display off
change r6 $200
; a word count beyond what a request may carry
change x:$1ff $100 x:$1fe $ffffff
change pc send_call
go
wait b
change x:$1ff $180
change pc receive_call
go
wait b
display x:$180..$181
; an unknown request code
change x:$100 9
change x:$1ff $100 x:$1fe 1
change pc send_call
go
wait b
change x:$1ff $180
change pc receive_call
go
wait b
display x:$180..$181
; a read on descriptor 25: no data (x:$180 keeps $aaaaaa), then the error
change x:$100 2 x:$101 25 x:$102 4
change x:$1ff $100 x:$1fe 3
change pc send_call
go
wait b
change x:$180 $aaaaaa
change x:$1ff $180
change pc receive_call
go
wait b
display x:$180
change pc receive_call
go
wait b
display x:$180..$181
; an open with a name of 300 words: the name part is taken and refused
change x:$100 0 x:$101 $19 x:$102 300
change x:$1ff $100 x:$1fe 3
change pc send_call
go
wait b
change x:$1ff $110 x:$1fe 300
change pc send_call
go
wait b
change x:$1ff $180
change pc receive_call
go
wait b
display x:$180..$181
; served again: open "out" for writing gives descriptor 3
change x:$100 0 x:$101 $19 x:$102 3
change x:$1ff $100 x:$1fe 3
change pc send_call
go
wait b
change x:$110 $6f x:$111 $75 x:$112 $74
change x:$1ff $110 x:$1fe 3
change pc send_call
go
wait b
change x:$1ff $180
change pc receive_call
go
wait b
display x:$180..$181
; a write announcing 10 words that sends 2: the 2 are written
change x:$100 3 x:$101 3 x:$102 10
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
