; profiling with nothing executed: the static reports only
device dv0 81022
load small.cld
log p prof
log off p
