; a file that cannot be made for writing is named with the reason, for an
; output stream, a log and a profile report
device dv0 81022
output x:$10 nofolder/x
log c nofolder/l
log s nofolder/s
log p nofolder/p
output
quit
