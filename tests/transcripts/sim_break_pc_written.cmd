; a pc written before a run is not a hit of a breakpoint over pc in the
; run's first clock, as it is none of a breakpoint at a program address:
; the run goes on to the debug instruction at $42
device dv0 81022
asm p:$40 move (r1)+
asm p:$41 move (r2)+
asm p:$42 debug
display off
display on pc r1 r2
break pc==$40
change pc $40
go
; the pc reached by the run is a hit, reported where the device stands
asm p:$42 jmp $40
change pc $40
go
; the pc the stop shows written back changes nothing: the run leaves $40
; first, and cyc goes on from the stop
break off
break p:$40
change pc $40
go
