evaluate $10
evaluate 1
EVAL H 1+2*3
e h (1+2)*3
ev h 8-2-1
evaluate h 3=3
evaluate h 10
evaluate h `10
evaluate h %10
evaluate h $0FFFFFF+1
evaluate h .5
evaluate h -1.0
evaluate f 1.5*2
evaluate d -1
evaluate u -1
evaluate b $1000001
evaluate .5
evaluate h 1e3
evaluate h `1e3
