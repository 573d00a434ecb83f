radix f
radix
