load fx
save s st
device dv0 81022
help sym
evaluate Fsum
load s st
help sym
evaluate Fsum
disassemble p:$5b..$5f
