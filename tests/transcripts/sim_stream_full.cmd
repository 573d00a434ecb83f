; An output stream the disk refuses is reported once, with its name and the
; reason, and written no more; the stream beside it keeps every line. The
; timer program of sim_per1_timer_out writes x:$20 every 20 clocks.
system ln -s /dev/full full.tio

device dv0 81022
load timer_out
change pc $40
display off
output t x:$20 full -o
output t x:$20 r2t
step 20
step 20
output
output off
