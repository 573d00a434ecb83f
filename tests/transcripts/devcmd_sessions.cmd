device dv1 81300
log dv0 s dv0.log -o
log dv1 s dv1.log -o
display dv0,1 pc
change dv1 pc 10
evaluate dv1,0 pc
device dv1
display pc
device dv0
log dv0,1 off s
