load fx
evaluate Fsum
evaluate global@Fsum
evaluate MAIN@Lloop
evaluate UTIL@Fscale
evaluate main@add
evaluate util.c@scale
evaluate add
evaluate _next
change pc $53
evaluate _next
evaluate @_next+1
change pc $62
evaluate _next
evaluate nosuch
