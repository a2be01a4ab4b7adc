// Gathers of four lanes: one texel per lane at its own address, every lane read (gather4) or
// only the lanes inside the image (border_gather4), delivered as scaled planes; and the bilinear
// gather of the linear reads, shared by the four-lane reads and the span reads.
//
// Gather address: data + (row index x low half of the pitch, both unsigned 32-bit) + 6 x column
// index (sign-extended, signed 64-bit), all sums 64-bit. The row and column terms of the four
// lanes are formed in vector registers, two 64-bit lanes at a time (lanes 0|1 and 2|3), once per
// index vector, and shared by every texel position that uses them. A further term (the slice of
// a 3D read) adds to the row term the same way.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "common/coord.h"
#include "common/simd.h"
#include "common/texel.h"
#include "fetch/frame.h"

namespace u16::U16_NS {

struct Offsets {
    __m128i lo, hi;  // lanes 0 and 1, lanes 2 and 3
};

U16_INLINE __m128i times6_epi64(__m128i v) {
    const __m128i two = _mm_add_epi64(v, v);
    return _mm_add_epi64(two, _mm_add_epi64(two, two));
}
U16_INLINE Offsets column_offsets(__m128i x) {
    const __m128i sign = _mm_srai_epi32(x, 31);
    return {times6_epi64(_mm_unpacklo_epi32(x, sign)), times6_epi64(_mm_unpackhi_epi32(x, sign))};
}
// data + y x pitch: the products of lanes 0 and 2, then of lanes 1 and 3, put back in lane order.
template <bool Transposed>
U16_INLINE Offsets row_addresses(const Frame<Transposed>& f, __m128i y) {
    const __m128i pitch = _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(f.pitch)));
    const __m128i data = _mm_set1_epi64x(static_cast<long long>(f.data));
    const __m128i even = _mm_mul_epu32(y, pitch);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(y, 32), pitch);
    return {_mm_add_epi64(data, _mm_unpacklo_epi64(even, odd)),
            _mm_add_epi64(data, _mm_unpackhi_epi64(even, odd))};
}
U16_INLINE uintptr_t addr_lo(__m128i v) { return static_cast<uintptr_t>(_mm_cvtsi128_si64(v)); }
U16_INLINE uintptr_t addr_hi(__m128i v) {
    return static_cast<uintptr_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
}

// Two texel pairs (words r g b alpha-word per texel, lanes 0|1 and 2|3) into scaled planes.
template <bool Transposed>
U16_INLINE Planes split_pairs(const Frame<Transposed>& f, __m128i pa, __m128i pb) {
    const __m128i mask = f.high_word_mask();
    const __m128 loA = _mm_mul_ps(_mm_cvtepi32_ps(_mm_andnot_si128(mask, pa)), f.scale);  // r b r b
    const __m128 loB = _mm_mul_ps(_mm_cvtepi32_ps(_mm_andnot_si128(mask, pb)), f.scale);
    const __m128 hiA = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(pa, 16)), f.scale);      // g a g a
    const __m128 hiB = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(pb, 16)), f.scale);
    return {_mm_shuffle_ps(loA, loB, 0x88), _mm_shuffle_ps(hiA, hiB, 0x88),
            _mm_shuffle_ps(loA, loB, 0xDD), _mm_shuffle_ps(hiA, hiB, 0xDD)};
}

// One texel per lane, every lane read.
template <bool Transposed>
U16_INLINE Planes gather4(const Frame<Transposed>& f, const Offsets& row, const Offsets& col) {
    const __m128i a01 = _mm_add_epi64(row.lo, col.lo), a23 = _mm_add_epi64(row.hi, col.hi);
    const __m128i alpha = _mm_setr_epi32(0, static_cast<int>(0xFFFF0000u), 0, static_cast<int>(0xFFFF0000u));
    const __m128i pa = _mm_unpacklo_epi64(load_texel_words(addr_lo(a01)), load_texel_words(addr_hi(a01)));
    const __m128i pb = _mm_unpacklo_epi64(load_texel_words(addr_lo(a23)), load_texel_words(addr_hi(a23)));
    return split_pairs(f, _mm_or_si128(pa, alpha), _mm_or_si128(pb, alpha));
}

// A lane whose bit is set in `outside` is not read and stays (0, 0, 0, 0).
U16_INLINE __m128i border_texel(uintptr_t a, bool outside) {
    if (outside) return _mm_setzero_si128();
    return _mm_or_si128(load_texel_words(a), _mm_cvtsi64_si128(static_cast<long long>(0xFFFF000000000000ull)));
}
template <bool Transposed>
U16_INLINE Planes border_gather4(const Frame<Transposed>& f, const Offsets& row, const Offsets& col, int outside) {
    const __m128i a01 = _mm_add_epi64(row.lo, col.lo), a23 = _mm_add_epi64(row.hi, col.hi);
    const __m128i t0 = border_texel(addr_lo(a01), outside & 1);
    const __m128i t1 = border_texel(addr_hi(a01), outside & 2);
    const __m128i t2 = border_texel(addr_lo(a23), outside & 4);
    const __m128i t3 = border_texel(addr_hi(a23), outside & 8);
    return split_pairs(f, _mm_unpacklo_epi64(t0, t1), _mm_unpacklo_epi64(t2, t3));
}

// Lanes with an index marked outside (sign bit set) on either axis, one bit per lane.
U16_INLINE int outside_bits(__m128i x, __m128i y) {
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(x, y)));
}

// Bilinear gather over the four texel positions, every lane read (gather4) or only lanes whose
// texel lies inside (border_gather4). Column and row skips are all-lane decisions; each column and
// row term is formed once and shared by both rows or both columns.
template <bool Border, bool Transposed>
U16_INLINE Planes gather_bilinear(const Frame<Transposed>& f, const LinearAxes& ax, const LinearAxes& ay) {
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

}  // namespace u16::U16_NS
