	move	x:(r0)+,x0
	move	y:(r4)+,y0
	rts