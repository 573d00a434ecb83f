change x:$fffe..$1 $123456
change x:2 $777
change y:$ffff $2
change y:0 $4
change p:$ffff $0af080
change p:0 $000005
save x:$fffe..$1 wrap -o
save l:$ffff..0 y:$ffff#2 p:$ffff..0 wrap -a
save x:$fffe..$1 l:$ffff..0 p:$ffff..0 wrap.cld -o
change x:$fffe..2 0
change y:$ffff..0 0
change p:$ffff..0 0
load wrap
display x:$fffe..2
display l:$ffff l:0
display p:$ffff p:0
change x:$fffe..2 0
change y:$ffff..0 0
change p:$ffff..0 0
load m wrap.cld
display x:$fffe..2
display l:$ffff l:0
display p:$ffff p:0
display pc
