; inner line
