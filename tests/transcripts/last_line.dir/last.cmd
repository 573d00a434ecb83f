change x:0 $7
change x:1 $8