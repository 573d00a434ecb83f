; a counted step stops once, at its end
change pc 0
step 2
wait b
