break #1 al p:$101 `6 h
change pc $100 r5 0
go
force b
display pc r5
go
force b
display pc r5
