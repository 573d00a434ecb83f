load fx
disassemble p:0..1
disassemble p:$40..$62
disassemble p:$70..$7a
display l
display x:$20..$28 x:$40 y:$3
