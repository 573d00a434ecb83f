# deep.sh W: the working folder W with program.lod (loads 2), and thirty
# folders down from it the real program.lod (loads 1), a state file and an
# object file.
deep=$1/$(printf 'deep%02d/' $(seq 0 29))run2
mkdir -p "$deep"
printf '_DATA P 0\n2\n_END 0\n' > "$1/program.lod"
printf '_DATA P 0\n1\n_END 0\n' > "$deep/program.lod"
touch "$deep/program.borv" "$deep/program.cld"
