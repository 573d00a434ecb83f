; A stop in add, called from sum, called from main; the frames set by hand:
; add's frame pointer r0 at $e (a at fp-2, b at fp-3, sum's at fp-1), its
; return into sum on the hardware stack; sum's at $8 (n at fp-3, main's
; frame pointer at fp-2 and the return into main at fp-1); main's at $4.
load fx
change pc $41 r0 $e r6 $e sp 1 ssh $52
change x:$c `10 x:$b `20 x:$d $8
change x:$5 4 x:$6 $4 x:$7 $5d
where
up
up
up
down
down
down
up 0
up 5
down 2
frame #9
frame #1
evaluate {n}
type {n}
frame
view s
down
view r
evaluate {a + b}
evaluate h {a + b}
evaluate {a = 5}
where
display x:$c
; arithmetic in the target's word formats
evaluate {7 / -2}
evaluate {7 % -2}
evaluate {-7 % 2}
evaluate {1/0}
evaluate {1 % 0}
evaluate {(int)-8388608 / -1}
evaluate {b++}
evaluate {++b}
evaluate {b -= 2}
evaluate {table[1] += a}
evaluate {table[a++] += 1}
evaluate {1L << 48}
evaluate {-1 >> 30}
evaluate {gain * gain}
evaluate {gain / (frac)0}
evaluate {-1.5 < -1.0}
evaluate {-1.0 / 2.0}
evaluate {1.5 * 1.5 + 0.25}
evaluate {1.5 / 0.0}
evaluate {&table[3] - &table[1]}
evaluate {name + 2}
