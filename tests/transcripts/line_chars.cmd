; A line is run as it stands or not at all. Letters beyond ASCII stay in
; the line (a file name may hold them); a control character refuses it.
system echo precious > rsum.lod

save p:0..$10 résumé -o
save p:0..$10 ää/ää -o
save p:0..$10 rsum -o
save p:0..$10 rsum -o
; the same from a command file, which ends at the refused line
chars
; rsum.lod is still the user's
system cat rsum.lod

