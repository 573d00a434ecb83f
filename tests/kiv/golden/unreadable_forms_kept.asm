; Each of these came out of kiv as a line it could not read again.
; A pair as the destination of a move is not merged into a paired move.
	move	x:(r0)+,x0
	move	y:(r4)+,y
; "move label" updates no register: kept as written, with its #.
	move	#hx
; Both accumulators as an arithmetic operand: kept as written.
	mac	x0,y0,ab
	nop
