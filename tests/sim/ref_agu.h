// An address-update reference by the mathematical definitions, written apart
// from the engine: a linear update is a 16-bit sum, a modulo buffer of M
// words wraps inside [base, base + M), multiple wrap keeps the bits above a
// low-bit mask, reverse carry adds in bit-reversed order.
#pragma once
#include <cstdint>

namespace ref {

// The signed step of an effective-address mode with offset register n:
// mode 0 -n, 1 +n, 2 -1, 3 +1, 4 0, 5 +n, 6 0, 7 -1 (n as a signed 16-bit value).
inline int agu_step(uint32_t mode, uint32_t n) {
  int sn = int16_t(uint16_t(n));
  switch (mode & 7) {
    case 0: return -sn;
    case 1: case 5: return sn;
    case 2: case 7: return -1;
    case 3: return 1;
    default: return 0;
  }
}

inline uint32_t agu_linear(uint32_t r, int step) { return uint32_t(int(r) + step) & 0xFFFF; }

// The buffer of M = m + 1 words starts at the multiple of the smallest power
// of two not below M that holds r. Valid for |step| < M and r in the buffer.
inline uint32_t agu_block(uint32_t m) {
  uint32_t size = 1;
  while (size < m + 1) size <<= 1;
  return size;
}
inline uint32_t agu_modulo(uint32_t r, int step, uint32_t m) {
  int len = int(m) + 1;
  int base = int(r & ~(agu_block(m) - 1) & 0xFFFF);
  int k = (int(r) - base + step) % len;
  if (k < 0) k += len;
  return uint32_t(base + k) & 0xFFFF;
}

// Multiple wrap: a block of 2^k words, mask = 2^k - 1.
inline uint32_t agu_multiwrap(uint32_t r, int step, uint32_t mask) {
  return (r & ~mask & 0xFFFF) | (uint32_t(int(r) + step) & mask);
}

inline uint32_t rev16(uint32_t v) {
  uint32_t x = 0;
  for (int i = 0; i < 16; ++i)
    if (v & (1u << i)) x |= 1u << (15 - i);
  return x;
}
// Reverse carry: the step is added (or subtracted) with the carry running
// from bit 15 down to bit 0.
inline uint32_t agu_reverse(uint32_t r, uint32_t mode, uint32_t n) {
  uint32_t off = (mode & 7) == 0 || (mode & 7) == 1 || (mode & 7) == 5 ? (n & 0xFFFF)
                 : (mode & 7) == 4 || (mode & 7) == 6                   ? 0
                                                                        : 1;
  bool sub = (mode & 7) == 0 || (mode & 7) == 2 || (mode & 7) == 7;
  uint32_t s = sub ? rev16(r) - rev16(off) : rev16(r) + rev16(off);
  return rev16(s & 0xFFFF);
}

}  // namespace ref
