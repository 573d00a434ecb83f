; A file named by a path longer than a path may be is refused, naming it
; whole and why: it is never cut to a shorter path, nor searched for by its
; last part alone, which found another file (the program.lod beside the
; working folder's deep ones, which loads 2 where the real one loads 1).
system sh deep.sh wxxxxxxxxxxxxxxxxxxxxxx/run2 && sh deep.sh wxxxxxxxxxxxxxxxxxxxxxxx/run2

; 255 characters: loaded
path wxxxxxxxxxxxxxxxxxxxxxx/run2
load deep00/deep01/deep02/deep03/deep04/deep05/deep06/deep07/deep08/deep09/deep10/deep11/deep12/deep13/deep14/deep15/deep16/deep17/deep18/deep19/deep20/deep21/deep22/deep23/deep24/deep25/deep26/deep27/deep28/deep29/run2/program
display p:0
change p:0 0
; 256 characters: refused by every load, and by the saves
path wxxxxxxxxxxxxxxxxxxxxxxx/run2
load deep00/deep01/deep02/deep03/deep04/deep05/deep06/deep07/deep08/deep09/deep10/deep11/deep12/deep13/deep14/deep15/deep16/deep17/deep18/deep19/deep20/deep21/deep22/deep23/deep24/deep25/deep26/deep27/deep28/deep29/run2/program
load m deep00/deep01/deep02/deep03/deep04/deep05/deep06/deep07/deep08/deep09/deep10/deep11/deep12/deep13/deep14/deep15/deep16/deep17/deep18/deep19/deep20/deep21/deep22/deep23/deep24/deep25/deep26/deep27/deep28/deep29/run2/program
load b 0 deep00/deep01/deep02/deep03/deep04/deep05/deep06/deep07/deep08/deep09/deep10/deep11/deep12/deep13/deep14/deep15/deep16/deep17/deep18/deep19/deep20/deep21/deep22/deep23/deep24/deep25/deep26/deep27/deep28/deep29/run2/program
load ../run2/deep00/deep01/deep02/deep03/deep04/deep05/deep06/deep07/deep08/deep09/deep10/deep11/deep12/deep13/deep14/deep15/deep16/deep17/deep18/deep19/deep20/deep21/deep22/deep23/deep24/deep25/deep26/deep27/deep28/deep29/run2/program
load s deep00/deep01/deep02/deep03/deep04/deep05/deep06/deep07/deep08/deep09/deep10/deep11/deep12/deep13/deep14/deep15/deep16/deep17/deep18/deep19/deep20/deep21/deep22/deep23/deep24/deep25/deep26/deep27/deep28/deep29/run2/program
load d deep00/deep01/deep02/deep03/deep04/deep05/deep06/deep07/deep08/deep09/deep10/deep11/deep12/deep13/deep14/deep15/deep16/deep17/deep18/deep19/deep20/deep21/deep22/deep23/deep24/deep25/deep26/deep27/deep28/deep29/run2/program
display p:0
save s deep00/deep01/deep02/deep03/deep04/deep05/deep06/deep07/deep08/deep09/deep10/deep11/deep12/deep13/deep14/deep15/deep16/deep17/deep18/deep19/deep20/deep21/deep22/deep23/deep24/deep25/deep26/deep27/deep28/deep29/run2/program -o
save p:0 deep00/deep01/deep02/deep03/deep04/deep05/deep06/deep07/deep08/deep09/deep10/deep11/deep12/deep13/deep14/deep15/deep16/deep17/deep18/deep19/deep20/deep21/deep22/deep23/deep24/deep25/deep26/deep27/deep28/deep29/run2/program -o
; nothing written: the deep folder holds only what deep.sh put there
system find w* -type f | sort | sed 's#deep00/.*/run2/#.../#'

