; min -0.99 in a1, max 0.95 in b1, seven negatives counted in r1
device dv0 81022
load minmax
change pc $40
go
display a1 b1 r1
evaluate a1
evaluate b1
