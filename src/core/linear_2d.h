// The sampling core of the one-work-item linear reads: the paths between the texel forms
// (fetch/pixel.h), for the 2D, 2D-array and 3D reads.
//
// A sample picks its path by bit tests on the stage's flags, in the order x, y, z:
//   - an exact axis reads one texel on that axis and skips its blend;
//   - two horizontally adjacent texels are read in one 12-byte access and blended on their stored
//     values before a single scaling (pair);
//   - under clamp to border, a sample that touches the outside is read texel by texel, each scaled
//     first, with zero in place of every outside texel and nothing read for it;
//   - under repeat, a row that wraps blends the last and the first texel, each scaled first.
// Scaling before or after the x blend can change the last bit of a channel, so the path is part
// of the result. Every other blend is made on scaled values with alpha already set.
//
// The span reads inline read_linear_2d of the unnormalised linear clamp-to-border and clamp-to-edge
// settings for their single samples and edge runs, and rely on its exact results.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "common/coord.h"
#include "common/records.h"
#include "common/simd.h"
#include "common/texel.h"
#include "fetch/pixel.h"

namespace u16::U16_NS::core {

// ---- one sample, after the stage ----
// The texels one row of a sample reads: one (an exact x), the adjacent pair, or under repeat the
// last column and column 0 of a row that wraps.
enum class RowTexels { Single, Pair, Wrap };

struct Sample {
    uintptr_t a;         // texel (i0.x, i0.y, i0.z)
    int64_t rowStep;     // first row to second row
    int64_t sliceStep;   // first slice to second slice
    int64_t wrapBack;    // repeat: column M.x back to column 0, 6 * M.x bytes
    __m128 wx, wy, wz;   // weights broadcast to all lanes
    int exact, out0, out1;
    int32_t i0x, i1x;
};

template <RowTexels form>
U16_INLINE __m128 row_value(const Sample& s, uintptr_t a, const unsigned char* consts) {
    if constexpr (form == RowTexels::Single) {
        return single_texel(a, consts);
    } else if constexpr (form == RowTexels::Pair) {
        return pair_texels(a, s.wx, consts);
    } else {
        // Column M.x is the first value of the blend, column 0 the second.
        const __m128 last = single_texel(a, consts);
        return lerp(last, single_texel(a - static_cast<uintptr_t>(s.wrapBack), consts), s.wx);
    }
}

// y blend within a slice, then the z blend of the two slices (3D only).
template <RowTexels form, int axes>
U16_INLINE __m128 blend_rows(const Sample& s, const unsigned char* consts) {
    auto slice = [&](uintptr_t a) U16_ALWAYS_INLINE {
        const __m128 top = row_value<form>(s, a, consts);
        if (s.exact & 2) return top;
        return lerp(top, row_value<form>(s, a + static_cast<uintptr_t>(s.rowStep), consts), s.wy);
    };
    const __m128 first = slice(s.a);
    if (axes == 2 || (s.exact & 4)) return first;
    return lerp(first, slice(s.a + static_cast<uintptr_t>(s.sliceStep)), s.wz);
}

// The x test decides the row's texels once for the whole sample.
template <Mode mode, int axes>
U16_INLINE __m128 inside_paths(const Sample& s, const unsigned char* consts) {
    if (s.exact & 1) return blend_rows<RowTexels::Single, axes>(s, consts);
    if constexpr (mode == Mode::Repeat) {
        if (s.i1x <= s.i0x) return blend_rows<RowTexels::Wrap, axes>(s, consts);
    }
    return blend_rows<RowTexels::Pair, axes>(s, consts);
}

// Clamp to border touching the outside: texel by texel, each scaled first, zero for every outside
// texel and nothing read for it. The second column, row and slice are the neighbours of the first
// wherever they are read (the stage guarantees it), also where the first is index -1.
template <int axes>
U16_INLINE __m128 border_texel_path(const Sample& s, const ImageDescriptor* d,
                                     const unsigned char* consts) {
    const __m128 zero = _mm_setzero_ps();
    auto texel = [&](uintptr_t a, bool outside) U16_ALWAYS_INLINE {
        return outside ? zero : single_texel(a, consts);
    };
    auto row = [&](uintptr_t a, bool outside) U16_ALWAYS_INLINE {
        if (outside) return zero;
        const __m128 left = texel(a, s.out0 & 1);
        if (s.exact & 1) return left;
        return lerp(left, texel(a + kBytesPerTexel, s.out1 & 1), s.wx);
    };
    auto slice = [&](uintptr_t a, bool outside) U16_ALWAYS_INLINE {
        if (outside) return zero;
        const __m128 top = row(a, s.out0 & 2);
        if (s.exact & 2) return top;
        return lerp(top, row(a + static_cast<uintptr_t>(d->rowPitch), s.out1 & 2), s.wy);
    };
    const __m128 first = slice(s.a, axes == 3 && (s.out0 & 4));
    if (axes == 2 || (s.exact & 4)) return first;
    return lerp(first, slice(s.a + static_cast<uintptr_t>(d->slicePitch), s.out1 & 4), s.wz);
}

// The whole read of a 2D image (axes 2, base = data), of one layer of a 2D array (axes 2,
// base = that layer's first texel) or of a 3D image (axes 3, base = data).
template <Sampler S, int axes>
U16_INLINE __m128 linear_read(const ImageDescriptor* d, __m128 c, uintptr_t base) {
    constexpr Mode mode = S.mode();
    const unsigned char* consts = read_anchor(d);
    const __m128i m = max_index_of(d);
    const LinearAxes ax = linear_axes<S>(c, size_of(d), m);

    Sample s;
    s.i0x = lane_i32<0>(ax.i0);
    s.i1x = lane_i32<0>(ax.i1);
    const int32_t i0y = lane_i32<1>(ax.i0);
    s.a = texel_address(base, d->rowPitch, s.i0x, i0y);
    if constexpr (axes == 3) {
        s.a += static_cast<uintptr_t>(int64_t{lane_i32<2>(ax.i0)} * d->slicePitch);
    }
    s.rowStep = d->rowPitch;
    s.sliceStep = axes == 3 ? d->slicePitch : 0;
    s.wrapBack = 0;
    if constexpr (mode == Mode::Repeat) {
        // A wrapped axis steps from index M back to index 0; M is never negative.
        const int32_t i1y = lane_i32<1>(ax.i1);
        if (i0y > i1y) s.rowStep = -d->rowPitch * int64_t{static_cast<uint32_t>(d->maxIndex[1])};
        if constexpr (axes == 3) {
            if (lane_i32<2>(ax.i0) > lane_i32<2>(ax.i1)) {
                s.sliceStep = -d->slicePitch * int64_t{static_cast<uint32_t>(d->maxIndex[2])};
            }
        }
        s.wrapBack = kBytesPerTexel * int64_t{static_cast<uint32_t>(lane_i32<0>(m))};
    }
    s.wx = broadcast<0>(ax.w);
    s.wy = broadcast<1>(ax.w);
    s.wz = broadcast<2>(ax.w);
    s.exact = ax.exact;
    s.out0 = ax.out0;
    s.out1 = ax.out1;

    if constexpr (mode == Mode::Border) {
        constexpr int lanes = axes == 3 ? 0x7 : 0x3;
        if ((ax.out0 | ax.out1) & lanes) return border_texel_path<axes>(s, d, consts);
    }
    return inside_paths<mode, axes>(s, consts);
}

// 2D images, and 1D images read as one row of a 2D image.
template <Sampler S>
U16_INLINE __m128 read_linear_2d(const ImageDescriptor* d, __m128 c) {
    return linear_read<S, 2>(d, c, data_of(d));
}

}  // namespace u16::U16_NS::core
