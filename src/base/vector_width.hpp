// Which vector instructions a fast path uses, chosen when the program runs.
#pragma once

namespace qv {

// The widest that the processor offers (AVX2 where there is), or the
// baseline of the architecture. Both give the same results; tests compare
// them.
enum class VectorWidth { Widest, Baseline };

// Whether the processor running us has AVX2.
inline bool hasAvx2() {
#ifdef __x86_64__
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
  }();
  return avx2;
#else
  return false;
#endif
}

}  // namespace qv
