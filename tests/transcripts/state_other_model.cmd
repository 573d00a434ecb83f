; A state saved on another model defines the device with the saved model, as
; the device command does: the chip behind it becomes one of that model too.
display off
device dv0 81022
save s cm -o
device dv0 81111
display x:$fff1
load s cm
device
display x:$fff1
force r
display x:$fff1
