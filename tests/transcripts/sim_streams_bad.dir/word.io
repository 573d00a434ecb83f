1 zz 3
