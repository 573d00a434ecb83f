	move	x:(r0)+,x0
	move	y:(r1)+,y0
