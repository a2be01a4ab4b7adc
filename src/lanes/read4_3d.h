// The four-lane 3D float reads as C++ cores: four coordinate triples in, four colours out. This
// file is the family's path choice; the fetches it builds on live in src/fetch/.
//
// The family has no fast paths: every lane's texels are gathered one by one, one per lane for
// the nearest filter and the eight corners per lane for the linear filter, whatever the weights
// and indices are. Only clamp to border decides per lane, so that no outside texel is read.
//
// Every texel is scaled before it is blended, and the blend runs x, then y, then z, each lerp a
// subtraction, a multiplication and an addition rounded by themselves. The linear cores blend
// each lane as one pixel, with the lane's addresses in integer registers (the loads add the
// column term themselves), and the channel-plane layout is the transpose of the four pixels; the
// nearest cores convert texel pairs straight into the table's layout. Either way every value
// goes through the same conversion, scaling and lerps, so both layouts hold the same bits.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "common/coord.h"
#include "common/copy.h"
#include "common/records.h"
#include "common/simd.h"
#include "common/texel.h"
#include "fetch/frame.h"
#include "fetch/gather.h"
#include "fetch/run.h"

namespace u16::U16_NS::lanes {

// z x the low 32 bits of the slice pitch, both unsigned 32-bit, as 64-bit products of lanes 0|1
// and 2|3 (the row term's form, without the data address).
U16_INLINE Offsets slice_terms(__m128i z, int64_t slicePitch) {
    const __m128i pitch = _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(slicePitch)));
    const __m128i even = _mm_mul_epu32(z, pitch);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(z, 32), pitch);
    return {_mm_unpacklo_epi64(even, odd), _mm_unpackhi_epi64(even, odd)};
}

// data + y x row pitch + z x slice pitch for the four lanes.
template <bool Transposed>
U16_INLINE Offsets plane_bases(const Frame<Transposed>& f, __m128i y, const Offsets& slice) {
    const Offsets row = row_addresses(f, y);
    return {_mm_add_epi64(row.lo, slice.lo), _mm_add_epi64(row.hi, slice.hi)};
}

// The alpha word 0xFFFF in words 3 and 7: completes a pair of texels that were both read.
U16_INLINE __m128i pair_alpha() {
    return _mm_setr_epi32(0, static_cast<int>(0xFFFF0000u), 0, static_cast<int>(0xFFFF0000u));
}
// Two texels of one vector, every texel read.
U16_INLINE __m128i read_pair(uintptr_t a, uintptr_t b) {
    return _mm_or_si128(_mm_unpacklo_epi64(load_texel_words(a), load_texel_words(b)), pair_alpha());
}
// Two texels of one vector under clamp to border: one that is outside is not read and stays 0.
U16_INLINE __m128i border_pair(uintptr_t a, bool outside_a, uintptr_t b, bool outside_b) {
    return _mm_unpacklo_epi64(border_texel(a, outside_a), border_texel(b, outside_b));
}

// Two texels as scaled pixels: a from words 0-3 of the pair, b from words 4-7.
template <bool Transposed>
U16_INLINE void scaled_pixels(const Frame<Transposed>& f, __m128i pair, __m128& a, __m128& b) {
    a = _mm_mul_ps(widen_lo(pair), f.scale);
    b = _mm_mul_ps(widen_hi(pair), f.scale);
}

// ---- nearest members ----
// Two gathered texel pairs (lanes 0|1 and 2|3, alpha words set) as scaled pixels 0..3.
template <bool Transposed>
U16_INLINE Quad pixels_of_pairs(const Frame<Transposed>& f, __m128i pa, __m128i pb) {
    Quad q;
    scaled_pixels(f, pa, q.v0, q.v1);
    scaled_pixels(f, pb, q.v2, q.v3);
    return q;
}

// The plain members widen each texel to its pixel; the transposed ones split the pairs into
// planes. Both give every value by the same conversion and scaling.
template <bool Transposed>
U16_INLINE Quad nearest_texels(const Frame<Transposed>& f, const Offsets& base, const Offsets& col,
                               int outside) {
    const __m128i a01 = _mm_add_epi64(base.lo, col.lo), a23 = _mm_add_epi64(base.hi, col.hi);
    __m128i pa, pb;
    if (outside) {
        pa = border_pair(addr_lo(a01), outside & 1, addr_hi(a01), outside & 2);
        pb = border_pair(addr_lo(a23), outside & 4, addr_hi(a23), outside & 8);
    } else {
        pa = read_pair(addr_lo(a01), addr_hi(a01));
        pb = read_pair(addr_lo(a23), addr_hi(a23));
    }
    if constexpr (Transposed) {
        const Planes p = split_pairs(f, pa, pb);
        return {p.r, p.g, p.b, p.a};
    } else {
        return pixels_of_pairs(f, pa, pb);
    }
}

template <unsigned S, bool Transposed>
U16_INLINE Quad nearest4_3d(const ImageDescriptor* d, __m128 x, __m128 y, __m128 z) {
    constexpr Sampler sampler{S};
    const Frame<Transposed> f(d);
    const __m128 size = size_of(d);
    const __m128i ix = nearest_index<sampler>(x, broadcast<0>(size));
    const __m128i iy = nearest_index<sampler>(y, broadcast<1>(size));
    const __m128i iz = nearest_index<sampler>(z, broadcast<2>(size));
    const Offsets base = plane_bases(f, iy, slice_terms(iz, d->slicePitch));
    const Offsets col = column_offsets(ix);
    if constexpr (sampler.mode() == Mode::Border) {
        // A lane is outside when the OR of its three indices is negative; such a lane is not read.
        const int out = _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(_mm_or_si128(ix, iy), iz)));
        if (out) return nearest_texels(f, base, col, out);
    }
    return nearest_texels(f, base, col, 0);
}

// ---- linear members ----
// Each lane is blended as one pixel (r, g, b, alpha in one vector) from its own eight corners
// T[abc], a, b, c choosing i0 or i1 on x, y and z: four lerps along x, two along y, one along z.
// A lane's corner addresses are its four row-and-slice bases plus its two column offsets, which
// the loads add themselves.
struct CornerBases {
    Offsets b00, b10, b01, b11;  // data + row y_b + slice z_c
    Offsets c0, c1;              // column terms of x0 and x1
};

template <int K>
U16_INLINE uintptr_t lane_address(const Offsets& o) {
    if constexpr (K == 0) return addr_lo(o.lo);
    else if constexpr (K == 1) return addr_hi(o.lo);
    else if constexpr (K == 2) return addr_lo(o.hi);
    else return addr_hi(o.hi);
}

// Corner masks of clamp to border: bit k of mask[abc] is set where lane k's corner is outside.
struct CornerMasks {
    int m[8];  // index a + 2 b + 4 c
};

template <int K, bool Border, bool Transposed>
U16_INLINE __m128 trilinear_lane(const Frame<Transposed>& f, const CornerBases& cb, const CornerMasks& masks,
                                 const LinearAxes& ax, const LinearAxes& ay, const LinearAxes& az) {
    const uintptr_t c0 = lane_address<K>(cb.c0), c1 = lane_address<K>(cb.c1);
    const __m128 wx = broadcast<K>(ax.w), wy = broadcast<K>(ay.w), wz = broadcast<K>(az.w);
    // The x pair of one row: texels (x0, y_b, z_c) and (x1, y_b, z_c).
    auto row = [&](const Offsets& base, int corner) U16_ALWAYS_INLINE {
        const uintptr_t b = lane_address<K>(base);
        __m128i pair;
        if constexpr (Border) {
            pair = border_pair(b + c0, masks.m[corner] & (1 << K), b + c1, masks.m[corner + 1] & (1 << K));
        } else {
            pair = read_pair(b + c0, b + c1);
        }
        __m128 t0, t1;
        scaled_pixels(f, pair, t0, t1);
        return lerp(t0, t1, wx);
    };
    const __m128 s0 = lerp(row(cb.b00, 0), row(cb.b10, 2), wy);
    const __m128 s1 = lerp(row(cb.b01, 4), row(cb.b11, 6), wy);
    return lerp(s0, s1, wz);
}

template <bool Border, bool Transposed>
U16_INLINE Quad trilinear(const Frame<Transposed>& f, const LinearAxes& ax, const LinearAxes& ay,
                          const LinearAxes& az, int64_t slicePitch) {
    const Offsets s0 = slice_terms(az.i0, slicePitch), s1 = slice_terms(az.i1, slicePitch);
    const CornerBases cb{plane_bases(f, ay.i0, s0), plane_bases(f, ay.i1, s0),
                         plane_bases(f, ay.i0, s1), plane_bases(f, ay.i1, s1),
                         column_offsets(ax.i0), column_offsets(ax.i1)};
    CornerMasks masks{};
    if constexpr (Border) {
        // As border_gather4: a corner outside in some lane is not read there and enters as zero,
        // alpha included, so colour and alpha fade with the inside share of the footprint.
        for (int c = 0; c < 8; ++c) {
            const __m128i xi = c & 1 ? ax.i1 : ax.i0;
            const __m128i yi = c & 2 ? ay.i1 : ay.i0;
            const __m128i zi = c & 4 ? az.i1 : az.i0;
            masks.m[c] = _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(_mm_or_si128(xi, yi), zi)));
        }
    }
    return {trilinear_lane<0, Border>(f, cb, masks, ax, ay, az),
            trilinear_lane<1, Border>(f, cb, masks, ax, ay, az),
            trilinear_lane<2, Border>(f, cb, masks, ax, ay, az),
            trilinear_lane<3, Border>(f, cb, masks, ax, ay, az)};
}

template <unsigned S, bool Transposed>
U16_INLINE Quad linear4_3d(const ImageDescriptor* d, __m128 x, __m128 y, __m128 z) {
    constexpr Sampler sampler{S};
    constexpr Mode mode = sampler.mode();
    const Frame<Transposed> f(d);
    // Only the fields the stage needs: the extent for normalising and for clamp to edge, repeat
    // and mirrored repeat; the largest index for every mode that bounds, wraps or marks.
    __m128 size = _mm_setzero_ps();
    if constexpr (sampler.normalized() || (mode != Mode::None && mode != Mode::Border)) {
        size = size_of(d);
    }
    __m128i max = _mm_setzero_si128();
    if constexpr (mode != Mode::None) max = max_index_of(d);
    const LinearAxes ax = linear_axes<sampler>(x, broadcast<0>(size), broadcast<0>(max));
    const LinearAxes ay = linear_axes<sampler>(y, broadcast<1>(size), broadcast<1>(max));
    const LinearAxes az = linear_axes<sampler>(z, broadcast<2>(size), broadcast<2>(max));
    return trilinear<mode == Mode::Border>(f, ax, ay, az, d->slicePitch);
}

// ---- the core of every four-lane 3D read ----
template <unsigned S, bool Transposed>
U16_INLINE Quad read4_3d(const ImageDescriptor* d, __m128 x, __m128 y, __m128 z) {
    if constexpr (Sampler{S}.linear()) {
        Quad q = linear4_3d<S, Transposed>(d, x, y, z);
        if constexpr (Transposed) _MM_TRANSPOSE4_PS(q.v0, q.v1, q.v2, q.v3);
        return q;
    } else {
        return nearest4_3d<S, Transposed>(d, x, y, z);
    }
}

}  // namespace u16::U16_NS::lanes
