; Blocks the simulation check found rewritten into other results: each
; operation reads what it leaves unchanged or steps by.
; div shifts the carry in
	div	y1,b
	sub	x0,a
	add	x0,b
L1
; multiplies and logic operations leave the carry as it was
	cmpm	b,a
	cmpm	y1,a
	mac	y0,x0,b
L2
	add	x0,a
	sub	y1,b
	and	x1,a
L3
; bit operations take only the carry
	cmpm	y1,a
	cmp	x0,b
	bset	#17,x1
L4
; the scaling mode decides flags and what an accumulator move writes
	ori	#8,mr
	move	b10,l:(r1+n1)
L5
	move	x:(r4)+,x0	a,y1
	ori	#4,mr
L6
; a move of an accumulator may set the limit bit, which tlc reads
	move	a,x1
	tlc	x0,b
	move	y:(r0)+,y1
L7
; lua changes no flags
	cmpm	x1,b
	cmp	a,b
	lua	(r6)+n6,r3
L8
; a10 and b10 fill or read the whole accumulator
	move	b2,p:(r4)+n4
	move	l:(r0),b10
L9
; an immediate beside a register move is a whole word; alone it may be
; the short form
	move	x:(r7)+n7,x1	b,y0
	tfr	y1,b	#6,x0
	move	#57,x1	a,y0
	add	x0,a
L10
; a modifier load leaves its r register's value as it was
	macr	-x1,y0,b	#153,r7
	tfr	b,a
	move	#100,r7
	move	#65535,m7
	inc	a
