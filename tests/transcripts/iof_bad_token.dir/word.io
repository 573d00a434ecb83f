1 2
; the third value is no number
zz 4
