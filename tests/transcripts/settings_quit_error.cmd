quit e
fails
radix
quit
