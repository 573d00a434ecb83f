; an expression over cyc is evaluated in every clock and stops go at the
; first instruction boundary it holds at; its note action only reports
display off
display on pc cyc ictr cnt1 cnt2
break cyc>=`41
go
break off
break #1 cyc>=`50&&cyc<=`53 n
break #2 cyc==`61 i2
break #3 cyc>=`64
go
break off
; go :2 stops at the second occurrence of a halting breakpoint
break cyc>=`80
go :2
