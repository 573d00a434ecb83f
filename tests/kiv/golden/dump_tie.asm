	add	x0,a	a,x0
	move	x:(r0),y0
