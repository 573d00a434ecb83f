; from startup.cmd
