	add	x0,a	a,x0
	move	y:(r4)+,y0
