force b
force ru
display w
force b
display w
force b
device dv1
force dv0,1 ru
display w
force r
display w
force dv1 b
display w
force dv0..1 s
display w
force dv1 j
force
force x
force r r
force dv9 r
f dv0,1,2 b
display w
