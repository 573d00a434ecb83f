; bad starts
demo x
; never run
