quit e
quit d
fails
radix
quit
