; a cast with no conversion is a C error, and a command file that quits on
; error ends there
evaluate {(frac)0.5}
type {(frac)0.5}
evaluate {(int)(frac)1}
evaluate {(frac)1}
quit e
casts
radix
quit
