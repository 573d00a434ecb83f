	move	#22,x1	b,y1
L1
	move	#22,x1
	move	b,y1
L2
	add	x0,a	b,y0
	move	#5,x1
