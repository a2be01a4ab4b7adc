// One-work-item linear reads at float coordinates: 2D images (which 1D images borrow), 3D
// images, 2D arrays (which 1D arrays borrow), and the clamp-to-border reads of 1D images and 1D
// arrays, which have routines of their own.
#include <immintrin.h>

#include <cstdint>

#include "common/coord.h"
#include "common/records.h"
#include "common/simd.h"
#include "common/texel.h"
#include "entry/entry.h"
#include "core/linear_2d.h"

namespace u16::U16_NS {
namespace {

using namespace core;

template <unsigned S>
U16_INLINE __m128 read_2d(const ImageDescriptor* d, __m128 c) {
    return read_linear_2d<Sampler{S}>(d, c);
}

template <unsigned S>
U16_INLINE __m128 read_3d(const ImageDescriptor* d, __m128 c) {
    return linear_read<Sampler{S}, 3>(d, c, data_of(d));
}

// First byte of the layer that lane 2 selects: never normalised, wrapped, filtered or tested.
U16_INLINE uintptr_t layer_base(const ImageDescriptor* d, __m128 c) {
    const int32_t layer = lane_i32<2>(select_layer(c, size_of(d)));
    return data_of(d) + static_cast<uintptr_t>(int64_t{layer} * d->slicePitch);
}

// A 2D array read is the 2D read of the selected layer.
template <unsigned S>
U16_INLINE __m128 read_2d_arr(const ImageDescriptor* d, __m128 c) {
    return linear_read<Sampler{S}, 2>(d, c, layer_base(d, c));
}

// 1D clamp to border: the x half of the 2D read on one row; nothing on y decides anything.
// A 1D image has a single row, so its address has no row term: a row index taken from the y
// lane would be zero for every coordinate a caller may pass, and the natural y = 0 would name
// row -1. A 1D array reads row 0 of the selected layer, whatever lane 1 holds.
template <unsigned S, bool array>
U16_INLINE __m128 read_1d_border(const ImageDescriptor* d, __m128 c) {
    constexpr Sampler sampler{S};
    const unsigned char* consts = read_anchor(d);
    const LinearAxes ax = linear_axes<sampler>(c, size_of(d), max_index_of(d));
    const uintptr_t base = array ? layer_base(d, c) : data_of(d);
    const uintptr_t a = texel_address(base, 0, lane_i32<0>(ax.i0), 0);
    const __m128 wx = broadcast<0>(ax.w);
    const bool out0 = ax.out0 & 1, out1 = ax.out1 & 1, exact = ax.exact & 1;
    if (!out0 && !out1) return exact ? single_texel(a, consts) : pair_texels(a, wx, consts);
    // Nothing inside, or a texel centre outside: the border colour, even for a weight that is
    // not finite.
    const __m128 zero = _mm_setzero_ps();
    if (exact || (out0 && out1)) return zero;
    // One texel inside, scaled before the blend; alpha becomes its weight.
    if (out1) return lerp(single_texel(a, consts), zero, wx);
    return lerp(zero, single_texel(a + kBytesPerTexel, consts), wx);
}

}  // namespace

U16_ENTRIES(U16_LINEAR_SAMPLERS, read_2d_ff, _transposed, __m128, (const ImageDescriptor* d, __m128 c),
            read_2d<kSampler>(d, c))
U16_ENTRIES(U16_LINEAR_SAMPLERS, read_3d_ff, _transposed, __m128, (const ImageDescriptor* d, __m128 c),
            read_3d<kSampler>(d, c))
U16_ENTRIES(U16_LINEAR_SAMPLERS, read_2d_arr_ff, _transposed, __m128, (const ImageDescriptor* d, __m128 c),
            read_2d_arr<kSampler>(d, c))

U16_ENTRIES(U16_1D_BORDER_SAMPLERS, read_1d_ff, _transposed, __m128, (const ImageDescriptor* d, __m128 c),
            read_1d_border<kSampler, false>(d, c))
U16_ENTRIES(U16_1D_BORDER_SAMPLERS, read_1d_arr_ff, _transposed, __m128, (const ImageDescriptor* d, __m128 c),
            read_1d_border<kSampler, true>(d, c))

}  // namespace u16::U16_NS
