; the source view at a stop in add
load fx
change pc $41
view s
; list moves the view: a file and a line, a line of the shown file, line 0
list main.c@12
list 3
list util.c@0
list main.c
list +
list -
; from the session, view without a keyword: source, assembly, session
view r
view
view
view
; the assembly view with labels; list by words, at an address, at a line
view a
list +
list Fsum
list util.c@5
list .
; refused operands
list foo.c@3
list nosuch
list main.c@x
list 1 2
view q
break main.c@25
break nosuch.c@3
; with status-line logging on, a view's status line goes to the session log
log s view -o
log v
view s
log off
