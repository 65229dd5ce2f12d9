// Loops that run across species are built twice where the compiler can: for AVX2 and for
// the baseline, the one taken chosen at load time by the processor. AVX2 brings no fused
// multiply-add, so every species' arithmetic is the same operations in the same order, and
// the results are the same bits either way.
#pragma once

#if defined(__x86_64__) && defined(__ELF__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define VOREL_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef VOREL_WIDE_VECTORS
#define VOREL_WIDE_VECTORS
#endif
