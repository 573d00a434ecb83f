evaluate {(int)(frac)1}
radix d
