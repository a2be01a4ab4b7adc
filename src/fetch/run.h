// Runs of texels along a row: unaligned loads of exactly the bytes named, the sorts of a run's
// 16-bit words into r, g and b, and the split of a run of four texels into colour planes.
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
// Four consecutive texels' 16-bit words W0 .. W11 held as P = [W0 W1 W2 W3 | W3 W4 W5 W6] and
// Q = [W6 W7 W8 W9 | W8 W9 W10 W11]: word interleaves bring r, g and b together without a byte
// shuffle, rg = [W0 W3 W6 W9 | W1 W4 W7 W10] and bx = [W2 W5 W8 W11 | ...].
U16_INLINE void sort_run_words(__m128i p, __m128i q, __m128i& rg, __m128i& bx) {
    const __m128i a = _mm_unpacklo_epi16(p, q);                          // W0 W6 W1 W7 W2 W8 W3 W9
    const __m128i b = _mm_unpackhi_epi16(p, _mm_shufflehi_epi16(q, 0x39));  // W3 W9 W4 W10 W5 W11 W6 W8
    rg = _mm_unpacklo_epi16(a, b);
    bx = _mm_unpackhi_epi16(a, b);
}

// The 16-bit words of the 24 bytes at a sorted into three vectors of four 32-bit lanes: words
// 0, 3, 6, 9; 1, 4, 7, 10; 2, 5, 8, 11 (the r, g and b of four consecutive texels), each word
// zero-extended. Four 16-byte loads at 0, 2, 6 and 8 put each texel's (r, g) and (g, b) word
// pairs on 32-bit lanes: texel k's pairs sit at bytes 6k and 6k + 2, so texels 0 and 2 come from
// the loads at 0 and 2, texels 1 and 3 from those at 6 and 8. Two dword shuffles per pair vector
// order the lanes, and a mask and two shifts split the words: fewer shuffles than byte shuffles
// or word interleaves need; with Reverse they put the texels in lanes 3 .. 0 at no cost. The loads
// read exactly the 24 bytes, none beyond.
//
// run4_word_pairs stops before the split: rg holds (r, g) and gb (g, b) of texel k in lane k.
struct WordPairs {
    __m128i rg, gb;
};
template <bool Reverse = false>
U16_INLINE WordPairs run4_word_pairs(uintptr_t a) {
    auto load16 = [](uintptr_t p) U16_ALWAYS_INLINE {
        return _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    };
    const __m128 p0 = load16(a), p2 = load16(a + 2), p6 = load16(a + 6), p8 = load16(a + 8);
    // (rg0, rg2, rg1, rg3) and (gb0, gb2, gb1, gb3), then lanes in texel order (or reversed).
    constexpr int order = Reverse ? _MM_SHUFFLE(0, 2, 1, 3) : _MM_SHUFFLE(3, 1, 2, 0);
    return {_mm_shuffle_epi32(_mm_castps_si128(_mm_shuffle_ps(p0, p6, _MM_SHUFFLE(3, 0, 3, 0))), order),
            _mm_shuffle_epi32(_mm_castps_si128(_mm_shuffle_ps(p2, p8, _MM_SHUFFLE(3, 0, 3, 0))), order)};
}
U16_INLINE __m128i low_words(__m128i v) { return _mm_and_si128(v, _mm_set1_epi32(0xFFFF)); }
U16_INLINE __m128i high_words(__m128i v) { return _mm_srli_epi32(v, 16); }
template <bool Reverse = false>
U16_INLINE void run4_words(uintptr_t a, __m128i& w0, __m128i& w1, __m128i& w2) {
    const WordPairs w = run4_word_pairs<Reverse>(a);
    w0 = low_words(w.rg);
    w1 = high_words(w.rg);
    w2 = high_words(w.gb);
}

// P = [W0 W1 W2 W3 | W3 W4 W5 W6] and Q = [W6 W7 W8 W9 | W8 W9 W10 W11] (words of the run).
U16_INLINE void split_run4(__m128i p, __m128i q, __m128& r, __m128& g, __m128& b) {
    __m128i rg, bx;
    sort_run_words(p, q, rg, bx);
    r = widen_lo(rg);
    g = widen_hi(rg);
    b = widen_lo(bx);
}

template <bool Transposed>
U16_INLINE Planes scaled_run4(const Frame<Transposed>& f, __m128i p, __m128i q) {
    __m128 r, g, b;
    split_run4(p, q, r, g, b);
    return {_mm_mul_ps(r, f.scale), _mm_mul_ps(g, f.scale), _mm_mul_ps(b, f.scale), f.alpha_plane()};
}

// The four texels at a, a + 6, a + 12, a + 18 (bytes a .. a + 23), scaled.
template <bool Transposed>
U16_INLINE Planes run4(const Frame<Transposed>& f, uintptr_t a) {
    const __m128i p = _mm_unpacklo_epi64(load8(a), load8(a + 6));
    const __m128i q = _mm_unpacklo_epi64(load8(a + 12), load8(a + 16));
    return scaled_run4(f, p, q);
}

}  // namespace u16::U16_NS
