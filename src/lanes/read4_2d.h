// The four-lane 2D float reads as C++ cores: four coordinate pairs in, four colours out.
//
// The same core serves the table routines (wrapped for their register convention in entry.h),
// the eight-lane reads and the span reads, which inline it.
//
// Every core works on channel planes internally (R, G, B, A of the four lanes); the plain
// layout is the transpose of those planes at the very end. A plane lane and the matching pixel
// channel go through the same float operations in the same order, so both layouts hold the same
// bits. The path is chosen once for the four lanes; the loads of each path cover exactly the
// bytes of the texels some lane uses, and only SSE2 data movement is used, so the three copies
// read the same bytes with the same instructions apart from the coordinate stage primitives.
//
// Every helper is forced inline: a routine is one straight body that calls nothing, keeps its
// planes in registers and forms gather addresses in vector registers, without a trip through
// the stack (the sanitizer build excepted, below).
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "common/coord.h"
#include "common/records.h"
#include "common/simd.h"
#include "common/texel.h"

// Under AddressSanitizer the helpers stay ordinary inline functions: the register-pinning
// entries are not instrumented, and an instrumented helper inlined into them would write into a
// frame whose shadow nobody cleared. Those entries then call the instrumented core instead.
#if defined(__SANITIZE_ADDRESS__)
#define U16_LANES_INLINE inline
#else
#define U16_LANES_INLINE __attribute__((always_inline)) inline
#endif

namespace u16::U16_NS::lanes {

// Four vectors: pixels 0..3 (plain layout) or the planes R, G, B, A (channel planes).
struct Quad {
    __m128 v0, v1, v2, v3;
};

struct Planes {
    __m128 r, g, b, a;
};

U16_LANES_INLINE Planes lerp_planes(const Planes& a, const Planes& b, __m128 w) {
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

    U16_LANES_INLINE explicit Frame(const ImageDescriptor* d)
        : data(data_of(d)), pitch(d->rowPitch), rc(read_anchor(d)),
          scale(slot_ps(rc, rc::kReadScale)) {}

    U16_LANES_INLINE __m128 alpha_plane() const {
        if constexpr (Transposed) return slot_ps(rc, rc::kOne);
        else return _mm_set1_ps(1.0f);
    }
    U16_LANES_INLINE __m128i high_word_mask() const {
        if constexpr (Transposed) return slot_si(rc, rc::kHighWordMask);
        else return _mm_set1_epi32(static_cast<int>(0xFFFF0000u));
    }
};

// ---- loads: unaligned, exactly the bytes named ----
U16_LANES_INLINE __m128i load8(uintptr_t a) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
}
U16_LANES_INLINE __m128i load16(uintptr_t a) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
}
U16_LANES_INLINE __m128 widen_lo(__m128i words) {
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, _mm_setzero_si128()));
}
U16_LANES_INLINE __m128 widen_hi(__m128i words) {
    return _mm_cvtepi32_ps(_mm_unpackhi_epi16(words, _mm_setzero_si128()));
}

U16_LANES_INLINE bool all4(__m128i mask) { return _mm_movemask_ps(_mm_castsi128_ps(mask)) == 0xF; }
template <int Lane>
U16_LANES_INLINE __m128i broadcast(__m128i v) {
    return _mm_shuffle_epi32(v, _MM_SHUFFLE(Lane, Lane, Lane, Lane));
}

// Row base: data + y * pitch + 6 x, signed 64-bit products of the sign-extended indices.
U16_LANES_INLINE uintptr_t row_base(uintptr_t data, int64_t pitch, int32_t x, int32_t y) {
    return data + static_cast<uintptr_t>(int64_t{y} * pitch + int64_t{x} * 6);
}

// ---- four consecutive texels into colour planes ----
// P = [W0 W1 W2 W3 | W3 W4 W5 W6] and Q = [W6 W7 W8 W9 | W8 W9 W10 W11] (words of the run);
// word interleaves bring r, g and b of the four texels together without a byte shuffle.
U16_LANES_INLINE void split_run4(__m128i p, __m128i q, __m128& r, __m128& g, __m128& b) {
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
U16_LANES_INLINE Planes scaled_run4(const Frame<T>& f, __m128i p, __m128i q) {
    __m128 r, g, b;
    split_run4(p, q, r, g, b);
    return {_mm_mul_ps(r, f.scale), _mm_mul_ps(g, f.scale), _mm_mul_ps(b, f.scale), f.alpha_plane()};
}

// ---- gathers ----
// Gather address: data + (row index x low half of the pitch, both unsigned 32-bit) + 6 x column
// index (sign-extended, signed 64-bit), all sums 64-bit. The row and column terms of the four
// lanes are formed in vector registers, two 64-bit lanes at a time (lanes 0|1 and 2|3), once per
// index vector, and shared by every texel position that uses them.
struct Offsets {
    __m128i lo, hi;  // lanes 0 and 1, lanes 2 and 3
};

U16_LANES_INLINE __m128i times6_epi64(__m128i v) {
    const __m128i two = _mm_add_epi64(v, v);
    return _mm_add_epi64(two, _mm_add_epi64(two, two));
}
U16_LANES_INLINE Offsets column_offsets(__m128i x) {
    const __m128i sign = _mm_srai_epi32(x, 31);
    return {times6_epi64(_mm_unpacklo_epi32(x, sign)), times6_epi64(_mm_unpackhi_epi32(x, sign))};
}
// data + y x pitch: the products of lanes 0 and 2, then of lanes 1 and 3, put back in lane order.
template <bool T>
U16_LANES_INLINE Offsets row_addresses(const Frame<T>& f, __m128i y) {
    const __m128i pitch = _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(f.pitch)));
    const __m128i data = _mm_set1_epi64x(static_cast<long long>(f.data));
    const __m128i even = _mm_mul_epu32(y, pitch);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(y, 32), pitch);
    return {_mm_add_epi64(data, _mm_unpacklo_epi64(even, odd)),
            _mm_add_epi64(data, _mm_unpackhi_epi64(even, odd))};
}
U16_LANES_INLINE uintptr_t addr_lo(__m128i v) { return static_cast<uintptr_t>(_mm_cvtsi128_si64(v)); }
U16_LANES_INLINE uintptr_t addr_hi(__m128i v) {
    return static_cast<uintptr_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
}

// Two texel pairs (words r g b alpha-word per texel, lanes 0|1 and 2|3) into scaled planes.
template <bool T>
U16_LANES_INLINE Planes split_pairs(const Frame<T>& f, __m128i pa, __m128i pb) {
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
U16_LANES_INLINE Planes gather4(const Frame<T>& f, const Offsets& row, const Offsets& col) {
    const __m128i a01 = _mm_add_epi64(row.lo, col.lo), a23 = _mm_add_epi64(row.hi, col.hi);
    const __m128i alpha = _mm_setr_epi32(0, static_cast<int>(0xFFFF0000u), 0, static_cast<int>(0xFFFF0000u));
    const __m128i pa = _mm_unpacklo_epi64(load_texel_words(addr_lo(a01)), load_texel_words(addr_hi(a01)));
    const __m128i pb = _mm_unpacklo_epi64(load_texel_words(addr_lo(a23)), load_texel_words(addr_hi(a23)));
    return split_pairs(f, _mm_or_si128(pa, alpha), _mm_or_si128(pb, alpha));
}

// BorderGather: a lane whose bit is set in `outside` is not read and stays (0, 0, 0, 0).
U16_LANES_INLINE __m128i border_texel(uintptr_t a, bool outside) {
    if (outside) return _mm_setzero_si128();
    return _mm_or_si128(load_texel_words(a), _mm_cvtsi64_si128(static_cast<long long>(0xFFFF000000000000ull)));
}
template <bool T>
U16_LANES_INLINE Planes border_gather4(const Frame<T>& f, const Offsets& row, const Offsets& col, int outside) {
    const __m128i a01 = _mm_add_epi64(row.lo, col.lo), a23 = _mm_add_epi64(row.hi, col.hi);
    const __m128i t0 = border_texel(addr_lo(a01), outside & 1);
    const __m128i t1 = border_texel(addr_hi(a01), outside & 2);
    const __m128i t2 = border_texel(addr_lo(a23), outside & 4);
    const __m128i t3 = border_texel(addr_hi(a23), outside & 8);
    return split_pairs(f, _mm_unpacklo_epi64(t0, t1), _mm_unpacklo_epi64(t2, t3));
}

U16_LANES_INLINE int outside_bits(__m128i x, __m128i y) {
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(x, y)));
}

// ---- nearest members ----
template <unsigned S, bool T>
U16_LANES_INLINE Planes nearest4(const ImageDescriptor* d, __m128 x, __m128 y) {
    constexpr Sampler sampler{S};
    const Frame<T> f(d);
    const __m128 size = _mm_load_ps(d->size);
    const __m128i ix = nearest_index<sampler>(x, _mm_shuffle_ps(size, size, 0x00));
    const __m128i iy = nearest_index<sampler>(y, _mm_shuffle_ps(size, size, 0x55));
    if constexpr (sampler.mode() == Mode::Border) {
        const int out = outside_bits(ix, iy);
        if (out) return border_gather4(f, row_addresses(f, iy), column_offsets(ix), out);
    }
    // ContiguousRowPath: one row, columns ix[0] .. ix[0] + 3; else GatherPath.
    if (all4(_mm_cmpeq_epi32(iy, broadcast<0>(iy))) &&
        all4(_mm_cmpeq_epi32(_mm_add_epi32(ix, _mm_setr_epi32(0, -1, -2, -3)), broadcast<0>(ix)))) {
        const uintptr_t a = row_base(f.data, f.pitch, _mm_cvtsi128_si32(ix), _mm_cvtsi128_si32(iy));
        const __m128i p = _mm_unpacklo_epi64(load8(a), load8(a + 6));
        const __m128i q = _mm_unpacklo_epi64(load8(a + 12), load8(a + 16));
        return scaled_run4(f, p, q);
    }
    return gather4(f, row_addresses(f, iy), column_offsets(ix));
}

// ---- linear members ----
// The row fast paths read one run per row at the run address and, for a second row, at run
// address + step (the pitch, or back to row 0 when a repeat row pair wrapped).
template <bool T>
U16_LANES_INLINE Planes contiguous_row(const Frame<T>& f, uintptr_t a, bool blend_x, __m128 wx) {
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
U16_LANES_INLINE Planes stride2_row(const Frame<T>& f, uintptr_t a, __m128 wx) {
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
// texel lies inside (BorderGather). Column and row skips are all-lane decisions; each column and
// row term is formed once and shared by both rows or both columns.
template <bool Border, bool T>
U16_LANES_INLINE Planes gather_bilinear(const Frame<T>& f, const LinearAxes& ax, const LinearAxes& ay) {
    const bool blend_x = ax.exact != 0xF;
    const bool blend_y = ay.exact != 0xF;
    auto fetch = [&](const Offsets& row, const Offsets& col, __m128i xi, __m128i yi) {
        if constexpr (Border) return border_gather4(f, row, col, outside_bits(xi, yi));
        else return gather4(f, row, col);
    };
    const Offsets c0 = column_offsets(ax.i0);
    const Offsets r0 = row_addresses(f, ay.i0);
    Planes top = fetch(r0, c0, ax.i0, ay.i0);
    Offsets c1{};
    if (blend_x) {
        c1 = column_offsets(ax.i1);
        top = lerp_planes(top, fetch(r0, c1, ax.i1, ay.i0), ax.w);
    }
    if (!blend_y) return top;
    const Offsets r1 = row_addresses(f, ay.i1);
    Planes bottom = fetch(r1, c0, ax.i0, ay.i1);
    if (blend_x) bottom = lerp_planes(bottom, fetch(r1, c1, ax.i1, ay.i1), ax.w);
    return lerp_planes(top, bottom, ay.w);
}

// Step from the first row's run to the second's: the pitch, or back to row 0, -(height - 1)
// pitches, when a repeat row pair wrapped (every lane then has y0 > y1).
template <unsigned S, bool T>
U16_LANES_INLINE uintptr_t second_row_step(const Frame<T>& f, const LinearAxes& ay, const ImageDescriptor* d) {
    if constexpr (Sampler{S}.mode() == Mode::Repeat) {
        if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(ay.i0, ay.i1)))) {
            const int32_t back = static_cast<int32_t>(0u - static_cast<uint32_t>(d->maxIndex[1]));
            return static_cast<uintptr_t>(int64_t{back} * f.pitch);
        }
    }
    (void)ay;
    (void)d;
    return static_cast<uintptr_t>(f.pitch);
}

// The tail shared by the linear members: path choice, fetch and blend.
template <unsigned S, bool T>
U16_LANES_INLINE Planes linear_tail(const Frame<T>& f, const LinearAxes& ax, const LinearAxes& ay,
                                    const ImageDescriptor* d) {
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
            if (contiguous) {
                const Planes top = contiguous_row(f, a, blend_x, ax.w);
                if (!blend_y) return top;
                return lerp_planes(top, contiguous_row(f, a + second_row_step<S>(f, ay, d), blend_x, ax.w), ay.w);
            }
            const Planes top = stride2_row(f, a, ax.w);
            if (!blend_y) return top;
            return lerp_planes(top, stride2_row(f, a + second_row_step<S>(f, ay, d), ax.w), ay.w);
        }
    }
    return gather_bilinear<false>(f, ax, ay);
}

template <unsigned S, bool T>
U16_LANES_INLINE Planes linear4(const ImageDescriptor* d, __m128 x, __m128 y) {
    constexpr Sampler sampler{S};
    constexpr Mode mode = sampler.mode();
    const Frame<T> f(d);
    // Only the fields the stage needs: the extent for normalising and for clamp to edge, repeat
    // and mirrored repeat; the largest index for every mode that bounds or wraps.
    __m128 nx = _mm_setzero_ps(), ny = _mm_setzero_ps();
    if constexpr (sampler.normalized() || (mode != Mode::None && mode != Mode::Border)) {
        const __m128 size = _mm_load_ps(d->size);
        nx = _mm_shuffle_ps(size, size, 0x00);
        ny = _mm_shuffle_ps(size, size, 0x55);
    }
    __m128i mx = _mm_setzero_si128(), my = _mm_setzero_si128();
    if constexpr (mode != Mode::None) {
        const __m128i max = _mm_load_si128(reinterpret_cast<const __m128i*>(d->maxIndex));
        mx = broadcast<0>(max);
        my = broadcast<1>(max);
    }
    const LinearAxes ax = linear_axes<sampler>(x, nx, mx);
    const LinearAxes ay = linear_axes<sampler>(y, ny, my);
    if constexpr (mode == Mode::Border) {
        // Some texel of some lane outside: every lane through BorderGather.
        if (ax.out0 | ax.out1 | ay.out0 | ay.out1) return gather_bilinear<true>(f, ax, ay);
    }
    return linear_tail<S>(f, ax, ay, d);
}

// ---- the core of every four-lane read ----
template <unsigned S, bool Transposed>
U16_LANES_INLINE Quad read4(const ImageDescriptor* d, __m128 x, __m128 y) {
    Planes p;
    if constexpr (Sampler{S}.linear()) p = linear4<S, Transposed>(d, x, y);
    else p = nearest4<S, Transposed>(d, x, y);
    if constexpr (!Transposed) _MM_TRANSPOSE4_PS(p.r, p.g, p.b, p.a);
    return {p.r, p.g, p.b, p.a};
}

}  // namespace u16::U16_NS::lanes
