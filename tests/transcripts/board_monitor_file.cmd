; a monitor file from the environment
