change x:2                                                                                                                                                                                                                                              $654321
change x:3                                                                                                                                                                                                                                               $654321
; never run
change x:0 0
