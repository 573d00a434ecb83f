	asl a	y1,y0
	norm	r3,b
	and y1,b
	move	b1,x:(r5)+
