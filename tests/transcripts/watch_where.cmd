change x0 $fffffe
change a $ff123456789abc
change x:$10 $123456
watch x0
watch d x0
watch a
watch #5 x:$10
watch b x:$10
watch d $10-$11
watch f .25
watch {count}
watch
watch #2 u x0
watch #5 off
watch
where
where 1
where -2
watch off
watch
