break #0 p:0
; never reached
