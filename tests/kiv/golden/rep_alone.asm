	rep	#4
	asl	a
	move	x:(r0)+,x0
	move	y:(r4)+,y0
