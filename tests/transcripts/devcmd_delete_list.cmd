change x0 $123456
device dv0,1 x
device
display x0
device dv3 on
device dv1,0,3 x
wait dv0,5 b
device
