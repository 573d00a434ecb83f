change x0 $123456
evaluate x0
change x:$10 $abcdef
evaluate h x:$10+1
evaluate h x:$10*2
change a $ff800000000001
evaluate a
evaluate h a+1
evaluate h x0<x:$10
evaluate d x:$10
change r0 $20
evaluate h x:r0-$10
evaluate h xi:$ffc5
evaluate h l:$10
evaluate h ipr
change x0 .5
evaluate x0
