change x:1 $10
radix d x:0..3
display x:0..3
radix b x:1
display x:0..3
radix d r0..r2
display r1
radix h r1
display r1
quit
