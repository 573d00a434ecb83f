; A stop in add: its frame pointer r0 at $10, a and b in the frame.
load fx
change pc $41 r0 $10
change x:$e `10 x:$d `20
change x:$22 `10 x:$23 `20 x:$24 `30 x:$25 `40
evaluate {origin}
evaluate {table}
evaluate {table # 2}
evaluate {msg}
evaluate {msg[2]}
evaluate {&table[1]}
evaluate {-1}
evaluate h {-1}
evaluate u {-1}
evaluate b {-1}
evaluate {(frac)1}
evaluate {(accum)1}
evaluate {sizeof(long)}
evaluate {a}
evaluate d {b}
evaluate {fl}
evaluate {hue}
evaluate {big}
evaluate h {big}
evaluate {gain}
evaluate {uw}
evaluate {1.5}
evaluate {(int)2.5}
evaluate {add}
evaluate {$r0}
type {a}
type {b}
type {table}
type {origin.y}
type {fl.span}
type {fl.mode}
type {msg[1]}
type {$x0}
type {a + b}
evaluate {fl.span = -2}
display x:$44..$46
evaluate {a = 7}
type {a}
evaluate {a}
watch {origin}
watch h {table # 3}
watch {msg}
watch
