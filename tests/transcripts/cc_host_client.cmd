host
host timeout 2
host io 300
host
host io isa
host
host io ethernet 127.0.0.1
host
host io parallel lpt4
host
