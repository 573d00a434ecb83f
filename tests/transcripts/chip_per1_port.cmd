; the port program of sim_per1_port on the emulated hardware: pins 0-3 of
; port B are outputs driven to 5; nothing drives the input pins of the
; chip, so the program reads 5 from pbd
load port_io
change pc $40
display off
step 9
wait b
evaluate h pbddr
evaluate h pbd
step 6
wait b
display x:$100..$103
