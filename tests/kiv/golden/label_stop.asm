	move	x:(r0)+,x0	; first
	move	y:(r4)+,y0
loop1	move	x:(r1)+,x1
