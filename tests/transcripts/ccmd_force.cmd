log s sess -o
cforce b
cforce d
cdisplay x:1
cforce u
cdisplay x:1
display w
cforce d
cdisplay x:1
cforce r
cdisplay x:1
cforce x
cforce
log off s
