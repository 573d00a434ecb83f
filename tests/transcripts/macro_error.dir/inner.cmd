; inner starts
demo x
; inner never gets here
