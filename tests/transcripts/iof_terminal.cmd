input p:$40 term
1 2


0


input
output p:$41 out -rd
output #3 p:$42 term
output
input #1 off
input
output off
output
