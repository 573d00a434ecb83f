; inner line 1
; inner line 2
