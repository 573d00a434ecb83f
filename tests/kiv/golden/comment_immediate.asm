  move #-1,x0   ; minus one
	MOVE	#1,x0
