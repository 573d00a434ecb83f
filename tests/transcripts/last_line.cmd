; the last lines of a command file and of the input have no line end
last
display x:0..1