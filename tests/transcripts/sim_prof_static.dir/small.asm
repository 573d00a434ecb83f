; profiler test program: two levels of subroutines and nested loops
        org p:$40
main    move #$10,r0    ;## enter main
        do #2,$45
        jsr $47    ; sub1
        move (r0)+
        jsr $4d    ; sub2
        debug

sub1    move #3,r1
        do #3,$4b
        move (r1)+
        jsr $4d
        rts

sub2    move x:(r0),a
        rts
