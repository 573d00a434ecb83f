; the simulator's breakpoints: kinds and actions in the list, disabling,
; removing and the lowest free numbers
break r x:$10
break #5 w y:$20 i1
break pc==$40 n
break #5 d
break
break #2 off
break rw x:$30..$33 s
break dw y:$40
break
break #3
break #1,6 off
break
; a missing number with only an action does nothing; with a location it is made
break #9 n
break #4 x:$12
break #4 i3
break
break #3..4 d
break
break e
break q x:1
break r
break #2 x
break off
break
