zloop
zpass
zshare
zhw
