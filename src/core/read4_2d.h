// The sampling core of the four-lane 2D float reads: four coordinate pairs in, four colours out,
// with the path choice between the fetches of src/fetch/.
//
// Several families inline it: the four-lane table routines (entered with their register
// convention in lanes/read4_2d.cpp), the eight-lane reads and the span reads.
//
// The path is chosen once for the four lanes; the loads of each path cover exactly the bytes of
// the texels some lane uses, and only SSE2 data movement is used, so the three copies read the
// same bytes with the same instructions apart from the coordinate stage primitives.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "common/coord.h"
#include "common/copy.h"
#include "common/records.h"
#include "common/simd.h"
#include "fetch/frame.h"
#include "fetch/gather.h"
#include "fetch/run.h"

namespace u16::U16_NS::core {

// ---- nearest members ----
template <Sampler S, bool Transposed>
U16_INLINE Planes nearest4(const ImageDescriptor* d, __m128 x, __m128 y) {
    const Frame<Transposed> f(d);
    const __m128 size = size_of(d);
    const __m128i ix = nearest_index<S>(x, _mm_shuffle_ps(size, size, 0x00));
    const __m128i iy = nearest_index<S>(y, _mm_shuffle_ps(size, size, 0x55));
    if constexpr (S.mode() == Mode::Border) {
        const int out = outside_bits(ix, iy);
        if (out) return border_gather4(f, row_addresses(f, iy), column_offsets(ix), out);
    }
    // One row, columns ix[0] .. ix[0] + 3: one run; else a gather.
    if (mask_of(_mm_cmpeq_epi32(iy, broadcast<0>(iy))).all() &&
        mask_of(_mm_cmpeq_epi32(_mm_add_epi32(ix, _mm_setr_epi32(0, -1, -2, -3)), broadcast<0>(ix))).all()) {
        return run4(f, f.texel(_mm_cvtsi128_si32(ix), _mm_cvtsi128_si32(iy)));
    }
    return gather4(f, row_addresses(f, iy), column_offsets(ix));
}

// ---- linear members ----
// The row fast paths read one run per row at the run address and, for a second row, at run
// address + step (the pitch, or back to row 0 when a repeat row pair wrapped).
template <bool Transposed>
U16_INLINE Planes contiguous_row(const Frame<Transposed>& f, uintptr_t a, bool blend_x, __m128 wx) {
    const __m128i l0 = load8(a), l6 = load8(a + 6), l12 = load8(a + 12), l16 = load8(a + 16);
    const Planes t0 = scaled_run4(f, _mm_unpacklo_epi64(l0, l6), _mm_unpacklo_epi64(l12, l16));
    if (!blend_x) return t0;
    // Texels 1..4: the loads at 6 and 12 again, and two more at 18 and 22 (bytes up to 29).
    const __m128i l18 = load8(a + 18), l22 = load8(a + 22);
    const Planes t1 = scaled_run4(f, _mm_unpacklo_epi64(l6, l12), _mm_unpacklo_epi64(l18, l22));
    return lerp_planes(t0, t1, wx);
}

// The stride-2 row: eight texels, lane k blends texels 2k and 2k + 1 on the stored values and
// scales the blend once.
template <bool Transposed>
U16_INLINE Planes stride2_row(const Frame<Transposed>& f, uintptr_t a, __m128 wx) {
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

// Step from the first row's run to the second's: the pitch, or back to row 0, -(height - 1)
// pitches, when a repeat row pair wrapped (every lane then has y0 > y1).
template <Sampler S, bool Transposed>
U16_INLINE uintptr_t second_row_step(const Frame<Transposed>& f, const LinearAxes& ay, const ImageDescriptor* d) {
    if constexpr (S.mode() == Mode::Repeat) {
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
template <Sampler S, bool Transposed>
U16_INLINE Planes linear_tail(const Frame<Transposed>& f, const LinearAxes& ax, const LinearAxes& ay,
                                    const ImageDescriptor* d) {
    const bool blend_x = ax.exact != 0xF;
    const bool blend_y = ay.exact != 0xF;
    if (mask_of(_mm_and_si128(_mm_cmpeq_epi32(ay.i0, broadcast<0>(ay.i0)),
                           _mm_cmpeq_epi32(ay.i1, broadcast<0>(ay.i1))))
            .all()) {
        const __m128i k = slot_si(f.consts, rc::kLaneIndex);
        const __m128i x0b = broadcast<0>(ax.i0), x1b = broadcast<0>(ax.i1);
        const __m128i a1 = _mm_sub_epi32(ax.i0, k), b1 = _mm_sub_epi32(ax.i1, k);
        const bool contiguous =
            mask_of(_mm_and_si128(_mm_cmpeq_epi32(a1, x0b), _mm_cmpeq_epi32(b1, x1b))).all();
        bool stride2 = false;
        if (!contiguous) {
            const __m128i a2 = _mm_sub_epi32(a1, k), b2 = _mm_sub_epi32(b1, k);
            stride2 = mask_of(_mm_and_si128(
                _mm_and_si128(_mm_cmpeq_epi32(a2, x0b), _mm_cmpeq_epi32(b2, x1b)),
                _mm_cmpeq_epi32(a2, _mm_add_epi32(b2, _mm_set1_epi32(-1)))))
                          .all();
        }
        if (contiguous || stride2) {
            const uintptr_t a = f.texel(_mm_cvtsi128_si32(ax.i0), _mm_cvtsi128_si32(ay.i0));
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

template <Sampler S, bool Transposed>
U16_INLINE Planes linear4(const ImageDescriptor* d, __m128 x, __m128 y) {
    constexpr Mode mode = S.mode();
    const Frame<Transposed> f(d);
    // Only the fields the stage needs: the extent for normalising and for clamp to edge, repeat
    // and mirrored repeat; the largest index for every mode that bounds or wraps.
    __m128 nx = _mm_setzero_ps(), ny = _mm_setzero_ps();
    if constexpr (S.normalized() || (mode != Mode::None && mode != Mode::Border)) {
        const __m128 size = size_of(d);
        nx = _mm_shuffle_ps(size, size, 0x00);
        ny = _mm_shuffle_ps(size, size, 0x55);
    }
    __m128i mx = _mm_setzero_si128(), my = _mm_setzero_si128();
    if constexpr (mode != Mode::None) {
        const __m128i max = max_index_of(d);
        mx = broadcast<0>(max);
        my = broadcast<1>(max);
    }
    const LinearAxes ax = linear_axes<S>(x, nx, mx);
    const LinearAxes ay = linear_axes<S>(y, ny, my);
    if constexpr (mode == Mode::Border) {
        // Some texel of some lane outside: every lane through the masked gather.
        if (ax.out0 | ax.out1 | ay.out0 | ay.out1) return gather_bilinear<true>(f, ax, ay);
    }
    return linear_tail<S>(f, ax, ay, d);
}

// ---- the core of every four-lane read ----
template <Sampler S, bool Transposed>
U16_INLINE Quad read4(const ImageDescriptor* d, __m128 x, __m128 y) {
    if constexpr (S.linear()) return deliver<Transposed>(linear4<S, Transposed>(d, x, y));
    else return deliver<Transposed>(nearest4<S, Transposed>(d, x, y));
}

}  // namespace u16::U16_NS::core
