// Runs of texels along a row: unaligned loads of exactly the bytes named, and the split of a run
// of four texels into colour planes.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "common/simd.h"
#include "fetch/frame.h"

namespace u16::U16_NS {

// ---- loads: unaligned, exactly the bytes named ----
U16_INLINE __m128i load8(uintptr_t a) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
}
U16_INLINE __m128i load16(uintptr_t a) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
}
U16_INLINE __m128 widen_lo(__m128i words) {
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, _mm_setzero_si128()));
}
U16_INLINE __m128 widen_hi(__m128i words) {
    return _mm_cvtepi32_ps(_mm_unpackhi_epi16(words, _mm_setzero_si128()));
}

// ---- four consecutive texels into colour planes ----
// P = [W0 W1 W2 W3 | W3 W4 W5 W6] and Q = [W6 W7 W8 W9 | W8 W9 W10 W11] (words of the run).
U16_INLINE void split_run4(__m128i p, __m128i q, __m128& r, __m128& g, __m128& b) {
    __m128i rg, bx;
    sort_run_words(p, q, rg, bx);
    r = widen_lo(rg);
    g = widen_hi(rg);
    b = widen_lo(bx);
}

template <bool T>
U16_INLINE Planes scaled_run4(const Frame<T>& f, __m128i p, __m128i q) {
    __m128 r, g, b;
    split_run4(p, q, r, g, b);
    return {_mm_mul_ps(r, f.scale), _mm_mul_ps(g, f.scale), _mm_mul_ps(b, f.scale), f.alpha_plane()};
}

// The four texels at a, a + 6, a + 12, a + 18 (bytes a .. a + 23), scaled.
template <bool T>
U16_INLINE Planes run4(const Frame<T>& f, uintptr_t a) {
    const __m128i p = _mm_unpacklo_epi64(load8(a), load8(a + 6));
    const __m128i q = _mm_unpacklo_epi64(load8(a + 12), load8(a + 16));
    return scaled_run4(f, p, q);
}

}  // namespace u16::U16_NS
