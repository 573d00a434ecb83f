zwait
zintr
