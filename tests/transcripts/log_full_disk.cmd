; A log the disk refuses is reported once, with its name and the reason, and
; closed; the other log goes on and keeps every line.
system ln -s /dev/full full.log

system ln -s /dev/full full.cmd

log c good -o
log s full -o
evaluate 1
log
evaluate 2
log off c
; now the command log on the full disk, the session log on a good file
log s good -o
log c full -o
evaluate 3
log
evaluate 4
log off
