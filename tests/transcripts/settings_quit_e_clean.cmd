quit e
radix
quit
