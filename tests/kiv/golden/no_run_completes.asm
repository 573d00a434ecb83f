	move	x:(r0)+,x0	y:(r1)+,y0
	move	x:(r2)+,x1	y:(r3)+,y1
