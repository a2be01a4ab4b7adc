// Span reads into channel planes: the frame every member shares (index vector, coordinates,
// group stores into the R, G, B and A arrays) and the per-group forms the paths are built from.
//
// A group is four consecutive elements of the span; group g is one 16-byte vector at byte offset
// 16 g of each array. Every path writes whole groups and nothing else, and a count of 0 touches
// nothing at all.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "common/coord.h"
#include "common/records.h"
#include "common/simd.h"
#include "common/texel.h"
#include "fetch/frame.h"
#include "fetch/gather.h"
#include "fetch/run.h"
#include "lanes/read4_2d.h"
#include "scalar/linear_2d.h"
#include "span/walk.h"

namespace u16::U16_NS::span_planes {

using span::fresh_index;
using span::IndexVector;
using span::lane_f;
using span::Line;
using span::Request;

struct Arrays {
    float *r, *g, *b, *a;
};

// What every path of a call works from: the request and the four arrays.
struct Span {
    Request q;
    Arrays out;
};

U16_INLINE void store(const Span& s, uint64_t g, const Planes& p) {
    _mm_store_ps(s.out.r + 4 * g, p.r);
    _mm_store_ps(s.out.g + 4 * g, p.g);
    _mm_store_ps(s.out.b + 4 * g, p.b);
    _mm_store_ps(s.out.a + 4 * g, p.a);
}
U16_INLINE void store(const Span& s, uint64_t g, const Quad& q) {
    store(s, g, Planes{q.v0, q.v1, q.v2, q.v3});
}
U16_INLINE Planes zero_planes() {
    const __m128 z = _mm_setzero_ps();
    return {z, z, z, z};
}
// One pixel replicated per channel into all four lanes of each plane.
U16_INLINE Planes splat(__m128 pixel) {
    return {_mm_shuffle_ps(pixel, pixel, 0x00), _mm_shuffle_ps(pixel, pixel, 0x55),
            _mm_shuffle_ps(pixel, pixel, 0xAA), _mm_shuffle_ps(pixel, pixel, 0xFF)};
}
// The group index is opaque to the optimiser, so a run of zero groups stays vector stores
// instead of becoming calls of memset.
U16_INLINE void store_run(const Span& s, uint64_t from, uint64_t to, const Planes& p) {
    for (uint64_t g = from; g < to; ++g) {
        store(s, g, p);
        __asm__("" : "+r"(g));
    }
}

U16_INLINE __m128 splat_f(float v) { return _mm_set1_ps(v); }

// ---- the four-lane read of the member's own setting, for every group the fast paths leave ----
template <unsigned S>
U16_INLINE Planes read4(const Span& s, __m128 x, __m128 y) {
    const Quad q = lanes::read4<S, true>(s.q.d, x, y);
    return {q.v0, q.v1, q.v2, q.v3};
}

// The walk of every member without fast paths, and the general path of the nearest members:
// each group from `from` on through the four-lane read at the carried indices.
template <unsigned S>
U16_INLINE void walk_groups(const Span& s, uint64_t from, IndexVector idx) {
    const Line line(s.q.origin, s.q.step);
    for (uint64_t g = from; g < s.q.groups; ++g) {
        store(s, g, read4<S>(s, line.x(idx.i), line.y(idx.i)));
        idx.advance(s.q.d);
    }
}

// ---- texel forms of the fast paths ----
// Four texels at any addresses: their six bytes each, as scaled planes with alpha 65535 x scale.
template <bool T>
U16_INLINE Planes texels4(const Frame<T>& f, uintptr_t a0, uintptr_t a1, uintptr_t a2,
                               uintptr_t a3) {
    const __m128i alpha = _mm_setr_epi32(0, static_cast<int>(0xFFFF0000u), 0, static_cast<int>(0xFFFF0000u));
    const __m128i pa = _mm_unpacklo_epi64(load_texel_words(a0), load_texel_words(a1));
    const __m128i pb = _mm_unpacklo_epi64(load_texel_words(a2), load_texel_words(a3));
    return split_pairs(f, _mm_or_si128(pa, alpha), _mm_or_si128(pb, alpha));
}

// The stored values of four texels as unscaled float planes r, g, b.
struct Raw {
    __m128 r, g, b;
};
U16_INLINE Raw raw4(uintptr_t a0, uintptr_t a1, uintptr_t a2, uintptr_t a3) {
    const __m128i pa = _mm_unpacklo_epi64(load_texel_words(a0), load_texel_words(a1));
    const __m128i pb = _mm_unpacklo_epi64(load_texel_words(a2), load_texel_words(a3));
    const __m128i mask = _mm_set1_epi32(static_cast<int>(0xFFFF0000u));
    const __m128 loA = _mm_cvtepi32_ps(_mm_andnot_si128(mask, pa));  // r b r b
    const __m128 loB = _mm_cvtepi32_ps(_mm_andnot_si128(mask, pb));
    const __m128 hiA = _mm_cvtepi32_ps(_mm_srli_epi32(pa, 16));      // g . g .
    const __m128 hiB = _mm_cvtepi32_ps(_mm_srli_epi32(pb, 16));
    return {_mm_shuffle_ps(loA, loB, 0x88), _mm_shuffle_ps(hiA, hiB, 0x88),
            _mm_shuffle_ps(loA, loB, 0xDD)};
}

// Four consecutive texels at a (exactly the bytes a .. a + 23), scaled, lane k = texel k (with
// Reverse, texel 3 - k), alpha from the constant block.
template <bool Reverse = false>
U16_INLINE Planes run4_planes(const Frame<true>& f, uintptr_t a) {
    __m128i r, g, b;
    run4_words<Reverse>(a, r, g, b);
    return {_mm_mul_ps(_mm_cvtepi32_ps(r), f.scale), _mm_mul_ps(_mm_cvtepi32_ps(g), f.scale),
            _mm_mul_ps(_mm_cvtepi32_ps(b), f.scale), f.alpha_plane()};
}

// The n groups from g on of consecutive texels from a on (group k: texels at a + 24 k, exactly
// 24 n bytes), stored. AVX10 takes two groups at a time: each plane's eight values are converted,
// scaled and stored as one 256-bit value (an unaligned store, the arrays being 16-byte aligned),
// the same bits and the same bytes as two groups of four.
U16_INLINE void store_runs(const Span& s, uint64_t g, const Frame<true>& f, uintptr_t a, int64_t n) {
    int64_t k = 0;
#if defined(U16_COPY_AVX10)
    const Pair scale = pair_of(f.scale, f.scale);
    const Pair alpha = pair_of(f.alpha_plane(), f.alpha_plane());
    auto plane = [&](__m128i lo, __m128i hi) U16_ALWAYS_INLINE { return pair_mul(pair_from_int(lo, hi), scale); };
    for (; k + 1 < n; k += 2, g += 2, a += 48) {
        __m128i r0, g0, b0, r1, g1, b1;
        run4_words(a, r0, g0, b0);
        run4_words(a + 24, r1, g1, b1);
        _mm256_storeu_ps(s.out.r + 4 * g, plane(r0, r1));
        _mm256_storeu_ps(s.out.g + 4 * g, plane(g0, g1));
        _mm256_storeu_ps(s.out.b + 4 * g, plane(b0, b1));
        _mm256_storeu_ps(s.out.a + 4 * g, alpha);
    }
#endif
    for (; k < n; ++k, ++g, a += 24) store(s, g, run4_planes(f, a));
}

// (p1, p2, p3, n0): the block shifted down one lane with lane 0 of n entering lane 3.
U16_INLINE __m128 shift_in(__m128 p, __m128 n) { return shift_in_ps(p, n); }

U16_INLINE Planes fade(const Planes& p, __m128 w) {
    return {_mm_sub_ps(p.r, _mm_mul_ps(w, p.r)), _mm_sub_ps(p.g, _mm_mul_ps(w, p.g)),
            _mm_sub_ps(p.b, _mm_mul_ps(w, p.b)), _mm_sub_ps(p.a, _mm_mul_ps(w, p.a))};
}

}  // namespace u16::U16_NS::span_planes
