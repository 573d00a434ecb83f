; pairs rx0:rx1, one a receive transfer
aa:dd
11:22
