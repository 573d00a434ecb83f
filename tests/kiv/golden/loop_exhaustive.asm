;;;;kiv:loop_beg
	move	x:(r0)+,x0
	move	y:(r4)+,y0
	mac	x0,y0,a
	move	x:(r0)+,x0
	move	y:(r4)+,y0
	mac	x0,y0,a
	move	x:(r0)+,x0
;;;;kiv:loop_end
	nop
