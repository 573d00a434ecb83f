change x:0..5 $123456
radix d x:0..1
change x:4 $fffffe
radix d x:4
display x:0..4
log s sess -o
change x0 $10
display x0
log off s
