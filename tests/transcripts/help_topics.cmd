help xyzzy
help as
help a
help port
help dv0 sr
help a b
help go
