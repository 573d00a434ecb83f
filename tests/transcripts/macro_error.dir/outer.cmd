; outer starts
inner
; outer never gets here
