; characters for the receiver, one a frame
41 break 44
