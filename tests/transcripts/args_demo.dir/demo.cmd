; from demo.cmd
; last line without a newline is not run