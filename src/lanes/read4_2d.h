// The four-lane 2D float reads as C++ cores: four coordinate pairs in, four colours out.
//
// The same core serves the table routines (wrapped for their register convention in
// read4_2d_entry.h), the eight-lane reads and the span reads, which call it directly.
//
// Every core works on channel planes internally (R, G, B, A of the four lanes); the plain
// layout is the transpose of those planes at the very end. A plane lane and the matching pixel
// channel go through the same float operations in the same order, so both layouts hold the same
// bits. The path is chosen once for the four lanes; the loads of each path cover exactly the
// bytes of the texels some lane uses, and only SSE2 data movement is used, so the three copies
// read the same bytes with the same instructions apart from the coordinate stage primitives.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "common/coord.h"
#include "common/records.h"
#include "common/simd.h"

namespace u16::U16_NS::lanes {

// Four vectors: pixels 0..3 (plain layout) or the planes R, G, B, A (channel planes).
struct Quad {
    __m128 v0, v1, v2, v3;
};

struct Planes {
    __m128 r, g, b, a;
};

inline Planes lerp_planes(const Planes& a, const Planes& b, __m128 w) {
    return {lerp(a.r, b.r, w), lerp(a.g, b.g, w), lerp(a.b, b.b, w), lerp(a.a, b.a, w)};
}

// Everything a path needs besides the indices. The plain routines read neither the alpha plane
// slot nor the word mask slot of the read constants; they carry their own copies of both values.
template <bool Transposed>
struct Frame {
    uintptr_t data;
    int64_t pitch;
    const unsigned char* rc;
    __m128 scale;

    explicit Frame(const ImageDescriptor* d)
        : data(data_of(d)), pitch(d->rowPitch), rc(read_anchor(d)),
          scale(slot_ps(rc, rc::kReadScale)) {}

    __m128 alpha_plane() const {
        if constexpr (Transposed) return slot_ps(rc, rc::kOne);
        else return _mm_set1_ps(1.0f);
    }
    __m128i high_word_mask() const {
        if constexpr (Transposed) return slot_si(rc, rc::kHighWordMask);
        else return _mm_set1_epi32(static_cast<int>(0xFFFF0000u));
    }
};

// ---- loads: unaligned, exactly the bytes named ----
inline __m128i load8(uintptr_t a) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
}
inline __m128i load16(uintptr_t a) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
}
// One texel as words (r, g, b, 0) in the low half: a 4-byte and a 2-byte load.
inline __m128i load_texel_words(uintptr_t a) {
    const auto* p = reinterpret_cast<const unsigned char*>(a);
    uint32_t rg;
    uint16_t b;
    std::memcpy(&rg, p, 4);
    std::memcpy(&b, p + 4, 2);
    return _mm_insert_epi16(_mm_cvtsi32_si128(static_cast<int>(rg)), b, 2);
}

inline __m128 widen_lo(__m128i words) {
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, _mm_setzero_si128()));
}
inline __m128 widen_hi(__m128i words) {
    return _mm_cvtepi32_ps(_mm_unpackhi_epi16(words, _mm_setzero_si128()));
}

inline bool all4(__m128i mask) { return _mm_movemask_ps(_mm_castsi128_ps(mask)) == 0xF; }
template <int Lane>
inline __m128i broadcast(__m128i v) {
    return _mm_shuffle_epi32(v, _MM_SHUFFLE(Lane, Lane, Lane, Lane));
}

// Row base: data + y * pitch + 6 x, signed 64-bit products of the sign-extended indices.
inline uintptr_t row_base(uintptr_t data, int64_t pitch, int32_t x, int32_t y) {
    return data + static_cast<uintptr_t>(int64_t{y} * pitch + int64_t{x} * 6);
}

// ---- four consecutive texels into colour planes ----
// P = [W0 W1 W2 W3 | W3 W4 W5 W6] and Q = [W6 W7 W8 W9 | W8 W9 W10 W11] (words of the run);
// word interleaves bring r, g and b of the four texels together without a byte shuffle.
inline void split_run4(__m128i p, __m128i q, __m128& r, __m128& g, __m128& b) {
    const __m128i a = _mm_unpacklo_epi16(p, q);                       // W0 W6 W1 W7 W2 W8 W3 W9
    const __m128i q2 = _mm_shufflehi_epi16(q, 0x39);                   // W6 W7 W8 W9 W9 W10 W11 W8
    const __m128i bb = _mm_unpackhi_epi16(p, q2);                      // W3 W9 W4 W10 W5 W11 W6 W8
    const __m128i c = _mm_unpacklo_epi16(a, bb);                       // W0 W3 W6 W9 W1 W4 W7 W10
    const __m128i d = _mm_unpackhi_epi16(a, bb);                       // W2 W5 W8 W11 ...
    r = widen_lo(c);
    g = widen_hi(c);
    b = widen_lo(d);
}

template <bool T>
inline Planes scaled_run4(const Frame<T>& f, __m128i p, __m128i q) {
    __m128 r, g, b;
    split_run4(p, q, r, g, b);
    return {_mm_mul_ps(r, f.scale), _mm_mul_ps(g, f.scale), _mm_mul_ps(b, f.scale), f.alpha_plane()};
}

// ---- gathers ----
// Gather address: the row index and the low half of the pitch as unsigned 32-bit values, the
// column as a signed 64-bit product.
inline uintptr_t gather_address(uintptr_t data, uint32_t pitch_lo, int32_t x, int32_t y) {
    return data + uint64_t{static_cast<uint32_t>(y)} * pitch_lo + static_cast<uint64_t>(int64_t{x} * 6);
}

// Two texel pairs (words r g b alpha-word per texel, lanes 0|1 and 2|3) into scaled planes.
template <bool T>
inline Planes split_pairs(const Frame<T>& f, __m128i pa, __m128i pb) {
    const __m128i mask = f.high_word_mask();
    const __m128 loA = _mm_mul_ps(_mm_cvtepi32_ps(_mm_andnot_si128(mask, pa)), f.scale);  // r b r b
    const __m128 loB = _mm_mul_ps(_mm_cvtepi32_ps(_mm_andnot_si128(mask, pb)), f.scale);
    const __m128 hiA = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(pa, 16)), f.scale);      // g a g a
    const __m128 hiB = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(pb, 16)), f.scale);
    return {_mm_shuffle_ps(loA, loB, 0x88), _mm_shuffle_ps(hiA, hiB, 0x88),
            _mm_shuffle_ps(loA, loB, 0xDD), _mm_shuffle_ps(hiA, hiB, 0xDD)};
}

// GatherPath: one texel per lane, every lane read.
template <bool T>
inline Planes gather4(const Frame<T>& f, __m128i xi, __m128i yi) {
    alignas(16) int32_t x[4], y[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(x), xi);
    _mm_store_si128(reinterpret_cast<__m128i*>(y), yi);
    const auto pitch_lo = static_cast<uint32_t>(f.pitch);
    __m128i t[4];
    for (int k = 0; k < 4; ++k) t[k] = load_texel_words(gather_address(f.data, pitch_lo, x[k], y[k]));
    const __m128i alpha = _mm_setr_epi32(0, static_cast<int>(0xFFFF0000u), 0, static_cast<int>(0xFFFF0000u));
    const __m128i pa = _mm_or_si128(_mm_unpacklo_epi64(t[0], t[1]), alpha);
    const __m128i pb = _mm_or_si128(_mm_unpacklo_epi64(t[2], t[3]), alpha);
    return split_pairs(f, pa, pb);
}

// BorderGather: a lane whose bit is set in `outside` is not read and stays (0, 0, 0, 0).
template <bool T>
inline Planes border_gather4(const Frame<T>& f, __m128i xi, __m128i yi, int outside) {
    alignas(16) int32_t x[4], y[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(x), xi);
    _mm_store_si128(reinterpret_cast<__m128i*>(y), yi);
    const auto pitch_lo = static_cast<uint32_t>(f.pitch);
    const __m128i alpha = _mm_cvtsi64_si128(static_cast<long long>(0xFFFF000000000000ull));
    __m128i t[4];
    for (int k = 0; k < 4; ++k) {
        t[k] = _mm_setzero_si128();
        if (!(outside & (1 << k))) {
            t[k] = _mm_or_si128(load_texel_words(gather_address(f.data, pitch_lo, x[k], y[k])), alpha);
        }
    }
    return split_pairs(f, _mm_unpacklo_epi64(t[0], t[1]), _mm_unpacklo_epi64(t[2], t[3]));
}

inline int outside_bits(__m128i x, __m128i y) {
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(x, y)));
}

// ---- nearest members ----
template <unsigned S, bool T>
inline Planes nearest4(const ImageDescriptor* d, __m128 x, __m128 y) {
    constexpr Sampler sampler{S};
    const Frame<T> f(d);
    const __m128 size = _mm_load_ps(d->size);
    const __m128i ix = nearest_index<sampler>(x, _mm_shuffle_ps(size, size, 0x00));
    const __m128i iy = nearest_index<sampler>(y, _mm_shuffle_ps(size, size, 0x55));
    if constexpr (sampler.mode() == Mode::Border) {
        const int out = outside_bits(ix, iy);
        if (out) return border_gather4(f, ix, iy, out);
    }
    // ContiguousRowPath: one row, columns ix[0] .. ix[0] + 3; else GatherPath.
    if (all4(_mm_cmpeq_epi32(iy, broadcast<0>(iy))) &&
        all4(_mm_cmpeq_epi32(_mm_add_epi32(ix, _mm_setr_epi32(0, -1, -2, -3)), broadcast<0>(ix)))) {
        const uintptr_t a = row_base(f.data, f.pitch, _mm_cvtsi128_si32(ix), _mm_cvtsi128_si32(iy));
        const __m128i p = _mm_unpacklo_epi64(load8(a), load8(a + 6));
        const __m128i q = _mm_unpacklo_epi64(load8(a + 12), load8(a + 16));
        return scaled_run4(f, p, q);
    }
    return gather4(f, ix, iy);
}

// ---- linear members ----
// The row fast paths read one run per row at the run address and, for a second row, at run
// address + step (the pitch, or back to row 0 when a repeat row pair wrapped).
template <bool T>
inline Planes contiguous_row(const Frame<T>& f, uintptr_t a, bool blend_x, __m128 wx) {
    const __m128i l0 = load8(a), l6 = load8(a + 6), l12 = load8(a + 12), l16 = load8(a + 16);
    const Planes t0 = scaled_run4(f, _mm_unpacklo_epi64(l0, l6), _mm_unpacklo_epi64(l12, l16));
    if (!blend_x) return t0;
    // Texels 1..4: the loads at 6 and 12 again, and two more at 18 and 22 (bytes up to 29).
    const __m128i l18 = load8(a + 18), l22 = load8(a + 22);
    const Planes t1 = scaled_run4(f, _mm_unpacklo_epi64(l6, l12), _mm_unpacklo_epi64(l18, l22));
    return lerp_planes(t0, t1, wx);
}

// Stride2RowPath: eight texels, lane k blends texels 2k and 2k + 1 on the stored values and
// scales the blend once.
template <bool T>
inline Planes stride2_row(const Frame<T>& f, uintptr_t a, __m128 wx) {
    const __m128i l0 = _mm_slli_si128(load16(a), 2);                                   // 0 W0..W6
    const __m128i l1 = _mm_unpacklo_epi64(load8(a + 10), load8(a + 18));                // W5..W12
    const __m128i l2 = _mm_unpacklo_epi64(load8(a + 22), load8(a + 30));                // W11..W18
    const __m128i l3 = _mm_srli_si128(_mm_unpacklo_epi64(load8(a + 32), load8(a + 40)), 2);  // W17..W23 0
    // Each Li holds run texel 2i in words 1-3 and 2i + 1 in words 4-6: transpose the words.
    const __m128i ta = _mm_unpacklo_epi16(l1, l3);
    const __m128i tb = _mm_unpacklo_epi16(l0, l2);
    const __m128i tc = _mm_unpackhi_epi16(tb, ta);  // words 2 and 3 of L0..L3
    const __m128i th = _mm_unpacklo_epi16(tb, ta);  // words 0 and 1
    const __m128i td = _mm_unpackhi_epi16(l1, l3);
    const __m128i te = _mm_unpackhi_epi16(l0, l2);
    const __m128i tf = _mm_unpacklo_epi16(te, td);  // words 4 and 5
    const __m128i tg = _mm_unpackhi_epi16(te, td);  // words 6 and 7
    const __m128 r0 = widen_hi(th), g0 = widen_lo(tc), b0 = widen_hi(tc);
    const __m128 r1 = widen_lo(tf), g1 = widen_hi(tf), b1 = widen_lo(tg);
    return {_mm_mul_ps(lerp(r0, r1, wx), f.scale), _mm_mul_ps(lerp(g0, g1, wx), f.scale),
            _mm_mul_ps(lerp(b0, b1, wx), f.scale), f.alpha_plane()};
}

// Bilinear gather over the four texel positions, every lane read (GatherPath) or only lanes whose
// texel lies inside (BorderGather). Column and row skips are all-lane decisions.
template <bool Border, bool T>
inline Planes gather_bilinear(const Frame<T>& f, const LinearAxes& ax, const LinearAxes& ay) {
    const bool blend_x = ax.exact != 0xF;
    const bool blend_y = ay.exact != 0xF;
    auto fetch = [&](__m128i xi, __m128i yi) {
        if constexpr (Border) return border_gather4(f, xi, yi, outside_bits(xi, yi));
        else return gather4(f, xi, yi);
    };
    Planes top = fetch(ax.i0, ay.i0);
    if (blend_x) top = lerp_planes(top, fetch(ax.i1, ay.i0), ax.w);
    if (!blend_y) return top;
    Planes bottom = fetch(ax.i0, ay.i1);
    if (blend_x) bottom = lerp_planes(bottom, fetch(ax.i1, ay.i1), ax.w);
    return lerp_planes(top, bottom, ay.w);
}

// The tail shared by the linear members: path choice, fetch and blend.
template <unsigned S, bool T>
inline Planes linear_tail(const Frame<T>& f, const LinearAxes& ax, const LinearAxes& ay, int32_t max_y) {
    constexpr Sampler sampler{S};
    const bool blend_x = ax.exact != 0xF;
    const bool blend_y = ay.exact != 0xF;
    if (all4(_mm_and_si128(_mm_cmpeq_epi32(ay.i0, broadcast<0>(ay.i0)),
                           _mm_cmpeq_epi32(ay.i1, broadcast<0>(ay.i1))))) {
        const __m128i k = slot_si(f.rc, rc::kLaneIndex);
        const __m128i x0b = broadcast<0>(ax.i0), x1b = broadcast<0>(ax.i1);
        const __m128i a1 = _mm_sub_epi32(ax.i0, k), b1 = _mm_sub_epi32(ax.i1, k);
        const bool contiguous =
            all4(_mm_and_si128(_mm_cmpeq_epi32(a1, x0b), _mm_cmpeq_epi32(b1, x1b)));
        bool stride2 = false;
        if (!contiguous) {
            const __m128i a2 = _mm_sub_epi32(a1, k), b2 = _mm_sub_epi32(b1, k);
            stride2 = all4(_mm_and_si128(
                _mm_and_si128(_mm_cmpeq_epi32(a2, x0b), _mm_cmpeq_epi32(b2, x1b)),
                _mm_cmpeq_epi32(a2, _mm_add_epi32(b2, _mm_set1_epi32(-1)))));
        }
        if (contiguous || stride2) {
            const uintptr_t a = row_base(f.data, f.pitch, _mm_cvtsi128_si32(ax.i0), _mm_cvtsi128_si32(ay.i0));
            // Step to the second row: back to row 0 when a repeat row pair wrapped.
            int64_t step = f.pitch;
            if constexpr (sampler.mode() == Mode::Repeat) {
                if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(ay.i0, ay.i1)))) {
                    step = int64_t{static_cast<int32_t>(0u - static_cast<uint32_t>(max_y))} * f.pitch;
                }
            }
            const uintptr_t a2nd = a + static_cast<uintptr_t>(step);
            if (contiguous) {
                const Planes top = contiguous_row(f, a, blend_x, ax.w);
                if (!blend_y) return top;
                return lerp_planes(top, contiguous_row(f, a2nd, blend_x, ax.w), ay.w);
            }
            const Planes top = stride2_row(f, a, ax.w);
            if (!blend_y) return top;
            return lerp_planes(top, stride2_row(f, a2nd, ax.w), ay.w);
        }
    }
    return gather_bilinear<false>(f, ax, ay);
}

template <unsigned S, bool T>
inline Planes linear4(const ImageDescriptor* d, __m128 x, __m128 y) {
    constexpr Sampler sampler{S};
    const Frame<T> f(d);
    const __m128 size = _mm_load_ps(d->size);
    const __m128i max = _mm_load_si128(reinterpret_cast<const __m128i*>(d->maxIndex));
    const LinearAxes ax = linear_axes<sampler>(x, _mm_shuffle_ps(size, size, 0x00), broadcast<0>(max));
    const LinearAxes ay = linear_axes<sampler>(y, _mm_shuffle_ps(size, size, 0x55), broadcast<1>(max));
    if constexpr (sampler.mode() == Mode::Border) {
        // Some texel of some lane outside: every lane through BorderGather.
        if (ax.out0 | ax.out1 | ay.out0 | ay.out1) return gather_bilinear<true>(f, ax, ay);
    }
    int32_t max_y = 0;
    if constexpr (sampler.mode() == Mode::Repeat) max_y = d->maxIndex[1];
    return linear_tail<S>(f, ax, ay, max_y);
}

// ---- the core of every four-lane read ----
template <unsigned S, bool Transposed>
inline Quad read4(const ImageDescriptor* d, __m128 x, __m128 y) {
    Planes p;
    if constexpr (Sampler{S}.linear()) p = linear4<S, Transposed>(d, x, y);
    else p = nearest4<S, Transposed>(d, x, y);
    if constexpr (!Transposed) _MM_TRANSPOSE4_PS(p.r, p.g, p.b, p.a);
    return {p.r, p.g, p.b, p.a};
}

}  // namespace u16::U16_NS::lanes
