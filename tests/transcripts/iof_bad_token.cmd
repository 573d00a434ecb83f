; a token that is no value in a data file is told once, with the file's
; name, its line and the token; the input ends there as at the end of the
; file: the values before it are written and the carry is set
change p:0 $000200
change p:1 $000200
change x0 $010004
change r0 $100
change r1 1
change x:$100..$103 0
change pc 0
input p:0 word
go
wait b
display x:$100..$103
display pc sr
; the file is at its end now: a second request meets only the end
change pc 0
go
wait b
; a negative repeat count, a ")" that closes no group, binary bytes and a
; token longer than 89 characters
input #1 p:0 count
change x:$100..$103 0
change pc 0
go
wait b
display x:$100..$103
input #1 p:0 paren
change x:$100..$103 0
change pc 0
go
wait b
display x:$100..$103
input #1 p:0 bytes
change x:$100..$103 0
change pc 0
go
wait b
display x:$100..$103
input #1 p:0 long
change x:$100..$103 0
change pc 0
go
wait b
display x:$100..$103
