gw
evaluate 1
; typed lines are read once every device has stopped
go $100
display x0
