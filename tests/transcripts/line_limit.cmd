; a line of 255 characters runs whole, one of 256 is refused
change x:0                                                                                                                                                                                                                                              $123456
change x:1                                                                                                                                                                                                                                               $123456
display x:0..1
; the same from a command file: the long line ends it
long
display x:0..3
