// cond ? a : b without a branch, where the compiler would make a branch of
// the plain form and the branch goes wrong often.
#pragma once
#include <stdint.h>

inline int32_t select_without_branch(int32_t cond, int32_t a, int32_t b) {
#if defined(__i386__) || defined(__x86_64__)
  asm("test %1, %1\n\tcmovne %2, %0" : "+r"(b) : "r"(cond), "r"(a) : "cc");
  return b;
#else
  return b ^ ((a ^ b) & -cond);
#endif
}
