; a file of this name is left from before
