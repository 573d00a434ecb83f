redirect
redirect stdout out -o
redirect stderr err -a
redirect stdin in
redirect
redirect stdout out -c
redirect stdout
redirect stdout off
redirect
redirect off
redirect
quit
