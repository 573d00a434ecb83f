break p:$40
break eq p:$41 3 x display
break x:$10
break
break #1 e
break
break #3
break #7 r ya y:$20..$24 t(x0==5) i2
break #2 d
break
break #2,7 off
break
break pcf p:$40 t(x0==3) 2 n
break eof #2 s
break
break off
break
badbrk
break p:$50 zz
