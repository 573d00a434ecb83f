force b
force ru
display w
force b
display w
force ru
force r
display w
force s
force j
device cc0 tms0 pos0 ir 5
device cc0 tms0 pos2 ir 5
device dv0 x
