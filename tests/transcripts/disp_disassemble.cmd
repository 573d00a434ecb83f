change p:0 $0af080
change p:1 $1234
change p:2 $0c0123
disassemble p:0..2
disassemble x:$50#10
asm p:0 jsr >$10
disassemble p:0#2
asm p:3 jmp
copy p:0..2 p:$10
disassemble p:$10..$12
