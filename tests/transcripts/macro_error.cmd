outer
; typed after the failure
