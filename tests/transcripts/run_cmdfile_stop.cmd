demo
wait b
display pc
quit
