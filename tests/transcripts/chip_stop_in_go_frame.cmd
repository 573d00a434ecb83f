; a run whose stop falls while the board still acknowledges the go frame
; (its 1,536th to 2,047th clock): the stop is reported like any other, and
; the registers read afterwards
asm p:$40 do #$320,$43
asm p:$42 nop
asm p:$43 debug
display off
display on pc lc
change pc $40
go
wait b
display
change pc $40
until p:$43
wait b
display
change pc $40
break p:$43
go
wait b
display
