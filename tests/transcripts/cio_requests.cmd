; The C library's requests, set up by hand: the request words at x:$100,
; the name or data at x:$110, the answer at x:$180; r6 is the C stack, with
; the call's buffer address at x:$1ff and its word count at x:$1fe.
; send_call and receive_call each call an entry, then stop at a debug word.
load fxrun
display off
change r6 $200
; open "out.txt" for writing, created and truncated: flags $19, 7 characters
change x:$100 0 x:$101 $19 x:$102 7
change x:$1ff $100 x:$1fe 3
change pc send_call
go
wait b
change x:$110 $6f x:$111 $75 x:$112 $74 x:$113 $2e
change x:$114 $74 x:$115 $78 x:$116 $74
change x:$1ff $110 x:$1fe 7
change pc send_call
go
wait b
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
; words written on descriptor 1 go to the redirect file of stdout
redirect stdout out
change x:$100 3 x:$101 1 x:$102 2
change x:$1ff $100 x:$1fe 3
change pc send_call
go
wait b
change x:$110 $6f x:$111 $6b
change x:$1ff $110 x:$1fe 2
change pc send_call
go
wait b
change x:$1ff $180
change pc receive_call
go
wait b
display x:$180..$181
redirect off
; open out.txt to read (flags 0): descriptor 3 again
change x:$100 0 x:$101 0 x:$102 7
change x:$1ff $100 x:$1fe 3
change pc send_call
go
wait b
change x:$110 $6f x:$111 $75 x:$112 $74 x:$113 $2e
change x:$114 $74 x:$115 $78 x:$116 $74
change x:$1ff $110 x:$1fe 7
change pc send_call
go
wait b
change x:$1ff $180
change pc receive_call
go
wait b
display x:$180..$181
; read 10 characters: the data first ("hi"), then the count 2
change x:$100 2 x:$101 3 x:$102 10
change x:$1ff $100 x:$1fe 3
change pc send_call
go
wait b
change x:$180 0 x:$181 0 x:$182 0
change x:$1ff $180
change pc receive_call
go
wait b
display x:$180..$182
change pc receive_call
go
wait b
display x:$180..$181
; at the end of the file: no data (x:$180 keeps $aaaaaa), then the count 0
change x:$100 2 x:$101 3 x:$102 10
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
; with the service switched off the entries are not served: x:$180 stays
streams d
streams
change x:$180 $aaaaaa
change x:$1ff $180
change pc receive_call
go
wait b
display x:$180
