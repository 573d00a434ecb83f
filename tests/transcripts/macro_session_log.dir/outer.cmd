; outer starts
inner
; outer continues after inner
