	move	x1,b
	move	y1,b
	tgt	x0,b
L1
	move	#1,r1
	move	#2,r1
	tgt	x0,b	r0,r1
L2
	asl	b
	tst	a
	norm	r0,a
