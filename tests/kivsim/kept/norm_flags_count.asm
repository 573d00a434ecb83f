	tst a	a,x:(r2)- y1,y:(r4)+n4
	norm	r7,b
	eor y1,a
	mpyr x1,x0,b	l:(r3),x
	rnd a	y:(r6)-n6,b1
