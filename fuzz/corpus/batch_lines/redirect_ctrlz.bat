dir > out.txt
type < in.txt >> log
restafter ctrl-z
