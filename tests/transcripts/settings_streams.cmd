streams
streams d
streams
streams enable
streams
streams disable
streams
streams e
streams
quit
