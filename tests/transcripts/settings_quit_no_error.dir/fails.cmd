radix f
path + no_such_dir_xyz
radix
