device dv1 81300
device dv1
change x:$10 $123456
change p:$20 $654321
change x0 $abcdef
save s st -o
change x:$10 0
change p:$20 0
change x0 0
device dv0
load s st
device dv1
display x:$10
display p:$20
display x0
display dm:$ffff
display dm:$10000
system head -n 1 st.borv; grep -c '^\[memval\]$' st.borv

