	do	#3,kivend
;;;;kiv:loop_beg
	move	x1,x0
	move	a,x0 y:(r0)+,y1
	clr b	#59,y0
	cmp b,a	y:(r5)-,a2
	tfr x0,a
	tgt	b,a	r7,r1
	tne	b,a
;;;;kiv:loop_end
