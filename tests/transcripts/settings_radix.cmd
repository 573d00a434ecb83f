radix
radix f
radix
radix u
radix
radix b
radix
radix d
radix
radix h
radix
quit
