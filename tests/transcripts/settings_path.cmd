path
path + no_such_dir_xyz
path + lib
path + sub
path
hello
path -
path
path no_such_dir_xyz
path sub
path
quit
