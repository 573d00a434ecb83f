load fx
break main.c@9
break main.c@15
break main.c@18
break util.c@5
break main.c@12
break
break main.c@24
break nosuch.c@3
evaluate main.c@15
evaluate util.c@1
