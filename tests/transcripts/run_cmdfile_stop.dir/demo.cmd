change p:4 $0c0004
break p:$2
go
display x:0
