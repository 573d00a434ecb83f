; through the kernel driver
