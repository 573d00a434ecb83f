; A move's source without '#' is an address to the assembler: kept as
; written, a symbol and a number alike; with '#' it is an immediate.
	move	#1,x1
	move	s,x0
	move	#2,y1
	move	5,x0
	move	#s,y0
	move	#3,x1
; A word that writes one register twice is kept as written: the moves
; into one pair, an operation and a move into one accumulator.
	move	a,x	#1,x
	move	x,x	#s,x
	move	x:(r1)+,x0
	add	x0,a	x:(r0)+,a
	move	y:(r4)+,y1
; Moves out of both accumulators in one word write nothing twice.
	move	a,x:(r0)	b,y:(r4)
	move	#4,x1
; An immediate move is written first, where a register move must come
; from a data register: a pair or an address register is kept as written.
	move	x,x	#2,r1
	move	x0,a	#2,r1
	move	n1,r2	#3,x1
