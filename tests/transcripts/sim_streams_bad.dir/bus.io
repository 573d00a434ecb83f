$12 $34
; no number
$5g $78
