; a log or a profile report whose file cannot be made is named with the
; reason (an output stream's: sim_streams)
device dv0 81022
log c nofolder/l
log s nofolder/s
log p nofolder/p
quit
