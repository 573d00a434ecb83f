	add	x0,a
	move	y:(r4)+,y0
	move	x:(r0)+,a
	move	x:(r1)+,a
L1
	ror	b
	move	y:(r4)+,y0
	move	r1,b
	move	x0,b
L2
	move	x:(r0)+,a
	move	y:(r4)+,a
	move	x0,a
L3
	add	y0,a
	move	y:(r4)+,y0
	move	x:(r0)+,a
	move	x:(r1)+,a
	add	a,b
	tst	b
