save p:0..$10 kéy -o
save p:0..$10 ää/ää -o
save p:0..$10 rsum -o
save p:0..$10 rsum -o
