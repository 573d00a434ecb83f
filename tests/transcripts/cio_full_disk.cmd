; A write the disk refuses is answered as failed, [-1, code] (ENOSPC has no
; code of the target's: -1), whether it goes through a redirect file of the
; standard output or through a descriptor of the table. Words as in
; cio_requests: request at x:$100, name or data at x:$110, answer at x:$180.
system ln -s /dev/full full.cio

load fxrun
display off
change r6 $200
; "abc" on descriptor 1, redirected to a full disk
redirect stdout full -o
change x:$100 3 x:$101 1 x:$102 3
change x:$1ff $100 x:$1fe 3
change pc send_call
go
wait b
change x:$110 $61 x:$111 $62 x:$112 $63
change x:$1ff $110 x:$1fe 3
change pc send_call
go
wait b
change x:$1ff $180
change pc receive_call
go
wait b
display x:$180..$181
redirect off
; open full.cio for writing (flags 1, 8 characters): descriptor 3
change x:$100 0 x:$101 1 x:$102 8
change x:$1ff $100 x:$1fe 3
change pc send_call
go
wait b
change x:$110 $66 x:$111 $75 x:$112 $6c x:$113 $6c
change x:$114 $2e x:$115 $63 x:$116 $69 x:$117 $6f
change x:$1ff $110 x:$1fe 8
change pc send_call
go
wait b
change x:$1ff $180
change pc receive_call
go
wait b
display x:$180..$181
; "abc" on descriptor 3
change x:$100 3 x:$101 3 x:$102 3
change x:$1ff $100 x:$1fe 3
change pc send_call
go
wait b
change x:$110 $61 x:$111 $62 x:$112 $63
change x:$1ff $110 x:$1fe 3
change pc send_call
go
wait b
change x:$1ff $180
change pc receive_call
go
wait b
display x:$180..$181
