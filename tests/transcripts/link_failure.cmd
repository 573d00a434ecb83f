radix
