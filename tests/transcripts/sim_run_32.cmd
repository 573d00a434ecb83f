; the run starts when the command file is done: every device that is not
; held is clocked, in number order, until dv9 stops; all stop with it, and
; dv9 is current
start32
evaluate cyc
; held devices did not advance, the others ran as long as dv9; every
; device left behind by a selection runs on, so those are held first
device dv9 off
device dv5
evaluate cyc
device dv31
evaluate cyc
device dv31 off
device dv20
evaluate cyc
device
