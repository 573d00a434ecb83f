change p:0 $0af080
change p:1 $001234
change x:$10 $123456
change x0 $abcdef
watch x:$10
save s st
change p:0..1 0
change x:$10 0
change x0 0
watch off
load s st
display p:0
display x:$10
display x0
watch
system sed '1s/^711$/708/' st.borv > bad.borv

change x:$10 $999999
log s sess -o
load s bad
display x:$10
save s nodir/st
change p:$10 $0af080
change p:$11 $000010
change pc $10
go
save s st
log off s
