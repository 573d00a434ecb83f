; a model without external buses: pe, xe and ye read 5, writes are dropped
device dv0 81044
evaluate h xe:$0
change xe:$0 $123
evaluate h xe:$0
display pe:$10..$11 ye:$ffff
; internal memory, the long space (y first), the peripheral area
change x:$10 $123456
change l:$20 $111111222222
display x:$10 l:$20 x:$20 y:$20
change x:$fffe $7777
evaluate h bcr
; writes beyond the end of a block fail
change xi:$fe..$101 7
display xi:$fe..$ff
change pr:$1e..$21 3
; a model with external memory keeps it
device dv0 81022
change xe:$4000 $abcdef
evaluate h xe:$4000
