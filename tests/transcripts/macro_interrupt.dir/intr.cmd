; before
system -c kill -INT $PPID
; never run
