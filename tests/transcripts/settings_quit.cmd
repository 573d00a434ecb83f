radix
quit
radix f
