evaluate 1 ++ 2
evaluate 1++2
evaluate `1E3
evaluate abc+xyz
evaluate (1
evaluate 1/0
evaluate 1%0
evaluate reg:q9
evaluate $
evaluate `1<<`57
evaluate `1.5&1
evaluate ~`1.5
evaluate 1.0/0
evaluate
evaluate 1 2
evaluate h
evaluate {i+1}
