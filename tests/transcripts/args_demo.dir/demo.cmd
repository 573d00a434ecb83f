; from demo.cmd
; the last line runs, though it has no newline