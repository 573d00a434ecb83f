help sym
load fx
help sym
