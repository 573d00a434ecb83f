system -c echo hello from the shell
system -c exit 3
radix
quit
