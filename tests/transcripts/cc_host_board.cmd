host
host timeout 2
host clock 2000
host debugclock 5
host
host debugclock e
host clock 100
host debugclock 100
host
host debugclock d
host debugclock 3000
host io 300
host
host io parallel lpt5
host io parallel lpt2
host
host bogus
host timeout
host timeout 0
host clock
host io pci extra
host debugclock d x
