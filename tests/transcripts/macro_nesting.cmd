; a comment line is ignored
outer
nosuch
