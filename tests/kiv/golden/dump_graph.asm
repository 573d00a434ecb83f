	move	x:(r0)+,x0
	move	y:(r4)+,y0
	add	x0,a
