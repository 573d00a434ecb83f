; PWM channel A0 of 81055 in a program: W = 7 gives a period of
; 2^(15 - 7) = 256 ticks, 512 clocks at one tick every second clock; the
; count $400 matches 8 ticks (16 clocks) after each start. Its output pin
; pwap0: low at the start, high at the match
device dv0 81055
load pwm_out
change pc $40
display off
output pwap0 a0
output t pwap0 a0t
step 400
evaluate h pwacsr0
; a count of magnitude $8000 never matches: the free-running channel is
; still counting at its next start, which sets WAR0
change pwacr0 $800000
step 150
evaluate h pwacsr0
output off
; the group display keeps a blank between its fields
display pwm
