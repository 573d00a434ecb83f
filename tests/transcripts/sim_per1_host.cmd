; the host interface in a program, both directions and a host command: the
; program gives port B to the host, enables host commands (HCIE, level 2),
; copies each word the host sends to x:$100 and sends it back plus 1
device dv0 81022
load host_io
change pc $40
display off
step 9
evaluate h pbc
evaluate h hcr
; the host writes a word through its transmit bytes; the program, polling
; HRDF, reads it from hrx
change txh $12
change txm $34
change txl $56
step 6
evaluate h x:$100
; the program's htx reaches the host's receive bytes
step 1
evaluate h isr
evaluate h rxh
evaluate h rxm
evaluate h rxl
; a host command with HV = $13: HCP, then the fast interrupt at
; HV * 2 = $26 adds 1 to r3 and the acknowledge clears HC and HCP
change cvr $93
evaluate h hsr
step 3
evaluate r3
evaluate h cvr
evaluate h hsr
