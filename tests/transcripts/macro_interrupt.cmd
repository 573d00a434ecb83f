intr
; typed after the interrupt
