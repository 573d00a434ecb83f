display off
trace 3
wait b
counted
display pc
step 4
wait b
change p:8 $000200
go
wait b
display w
display pc
step 0
step 2 in h x
trace 2 li
wait b
go 3 #0
