host clock -5
host clock 99999999999
host clock 0
host debugclock -5
host debugclock 99999999999
host timeout 99999999999
host clock `2147483647
host
