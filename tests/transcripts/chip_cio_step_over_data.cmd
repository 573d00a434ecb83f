; a data breakpoint hit by the program's own word at the C library's send
; entry ($60), which the step over the library's stop runs: the request is
; served, then the hit is served as at any stop of the run. A halting one
; stops the run behind that word (pc $61), one that counts counts, one that
; notes goes on; the file is opened and written as without them
load fxrun
display off
asm p:$60 move x:$10,x0
change r6 $200
break r x:$10
; open "out.txt" for writing, created and truncated: flags $19, 7 characters
change x:$100 0 x:$101 $19 x:$102 7
change x:$1ff $100 x:$1fe 3
change pc send_call
go
wait b
display pc
break off
break r x:$10 i1
change x:$110 $6f x:$111 $75 x:$112 $74 x:$113 $2e
change x:$114 $74 x:$115 $78 x:$116 $74
change x:$1ff $110 x:$1fe 7
change pc send_call
go
wait b
display cnt1
; the answer: descriptor 3
change x:$1ff $180
change pc receive_call
go
wait b
display x:$180
; write "hi" on descriptor 3, the header under a breakpoint that notes
break off
break r x:$10 n
change x:$100 3 x:$101 3 x:$102 2
change x:$1ff $100 x:$1fe 3
change pc send_call
go
wait b
break off
change x:$110 $68 x:$111 $69
change x:$1ff $110 x:$1fe 2
change pc send_call
go
wait b
change x:$1ff $180
change pc receive_call
go
wait b
display x:$180
; close descriptor 3
change x:$100 1 x:$101 3
change x:$1ff $100 x:$1fe 2
change pc send_call
go
wait b
change x:$1ff $180
change pc receive_call
go
wait b
