// The gases present at a point (moles not zero), in species order: an absent gas adds an
// exact zero to any sum of moles times something finite, so such sums may skip it. Most
// of a large set is absent; the test is gathered into bit masks first (two species per
// compare where SSE2 is there, as on every x86-64), so that no branch follows the species
// one by one.
#pragma once

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorel {

// Writes the species numbers (1-based) of the nonzero en[0..ng-1] into list; their count.
inline int present_gases(const double* en, int ng, int* list) {
  int count = 0;
  for (int base = 0; base < ng; base += 64) {
    const double* e = en + base;
    const int n = ng - base < 64 ? ng - base : 64;
    std::uint64_t bits = 0;
    int b = 0;
#if defined(__SSE2__)
    const __m128d zero = _mm_setzero_pd();
    for (; b + 8 <= n; b += 8) {
      const unsigned m = static_cast<unsigned>(_mm_movemask_pd(_mm_cmpneq_pd(_mm_loadu_pd(e + b), zero))) |
                         static_cast<unsigned>(_mm_movemask_pd(_mm_cmpneq_pd(_mm_loadu_pd(e + b + 2), zero))) << 2 |
                         static_cast<unsigned>(_mm_movemask_pd(_mm_cmpneq_pd(_mm_loadu_pd(e + b + 4), zero))) << 4 |
                         static_cast<unsigned>(_mm_movemask_pd(_mm_cmpneq_pd(_mm_loadu_pd(e + b + 6), zero))) << 6;
      bits |= static_cast<std::uint64_t>(m) << b;
    }
#endif
    for (; b < n; ++b) bits |= static_cast<std::uint64_t>(e[b] != 0.0) << b;
    for (; bits != 0; bits &= bits - 1) list[count++] = base + std::countr_zero(bits) + 1;
  }
  return count;
}

}  // namespace vorel
