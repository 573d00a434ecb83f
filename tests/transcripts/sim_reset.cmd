; reset d with a mode restarts at that mode's reset address; cyc and ictr start again
display off
display on pc cyc ictr
step 3
reset d m2
display
; go r resets the hardware with the mode pins as they are before it runs
change pc $100
break cyc>=`4
go r
break off
reset d m0
display
reset x
reset d m9
reset s m1 x
; reset s: breakpoints and streams gone, memory back to its start
change x:$10 $123
break r x:$10
output x:$10 out
reset s
break
output
display x:$10
history
