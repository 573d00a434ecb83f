; on the emulated board at 100
