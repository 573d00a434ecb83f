device
device dv1 81300
de dv2 off
device dv1 off
device
device dv1 on
device dv3 on
device dv3 cc0 tms0 pos0 81044rom
device dv3 pos1
device dv3 cc2 81055
device dv4..7 on
device dv0,1 off
device
device dv0 x
device dv0..7 x
device
device dv7 x
device dv0
device dv7 81044
device cc0 tms1 pos3 ir 8
device cc0 tms1 pos3 ir 0
device dv8
device dv0,1
device dv0,1 cc0
device dv0 81000
device dv0 cc9
device dv0 81044 on
device cc0 tms0 pos0
device dv0..8 on
