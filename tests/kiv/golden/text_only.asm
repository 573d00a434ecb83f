; comment only
	.org	p:$100

   ; indented comment
;;;;kiv:loop_beg trailing text
;;;;kiv:loop
;;;;kiv:loop_end
