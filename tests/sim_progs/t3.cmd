device dv0 81022
load fir
go
display y:$80..$9f
evaluate ictr
evaluate cyc
display sp la lc
