// One-work-item linear reads at float coordinates: 2D images (which 1D images borrow), 3D
// images, 2D arrays (which 1D arrays borrow), and the clamp-to-border reads of 1D images and 1D
// arrays, which have routines of their own.
#include <immintrin.h>

#include <cstdint>

#include "common/coord.h"
#include "common/records.h"
#include "common/simd.h"
#include "common/texel.h"
#include "scalar/linear_2d.h"

namespace u16::U16_NS {
namespace {

using namespace linear;

template <unsigned S>
__attribute__((always_inline)) inline __m128 read_2d(const ImageDescriptor* d, __m128 c) {
    return read_linear_2d<Sampler{S}>(d, c);
}

template <unsigned S>
__attribute__((always_inline)) inline __m128 read_3d(const ImageDescriptor* d, __m128 c) {
    return linear_read<Sampler{S}, 3>(d, c, data_of(d));
}

// First byte of the layer that lane 2 selects: never normalised, wrapped, filtered or tested.
__attribute__((always_inline)) inline uintptr_t layer_base(const ImageDescriptor* d, __m128 c) {
    const int32_t layer = lane_i32<2>(select_layer(c, size_of(d)));
    return data_of(d) + static_cast<uintptr_t>(int64_t{layer} * d->slicePitch);
}

// A 2D array read is the 2D read of the selected layer.
template <unsigned S>
__attribute__((always_inline)) inline __m128 read_2d_arr(const ImageDescriptor* d, __m128 c) {
    return linear_read<Sampler{S}, 2>(d, c, layer_base(d, c));
}

// 1D clamp to border: the x half of the 2D read on one row; nothing on y decides anything.
// A 1D image has a single row, so its address has no row term: a row index taken from the y
// lane would be zero for every coordinate a caller may pass, and the natural y = 0 would name
// row -1. A 1D array reads row 0 of the selected layer, whatever lane 1 holds.
template <unsigned S, bool array>
__attribute__((always_inline)) inline __m128 read_1d_border(const ImageDescriptor* d, __m128 c) {
    constexpr Sampler sampler{S};
    const unsigned char* rc = read_anchor(d);
    const LinearAxes ax = linear_axes<sampler>(c, size_of(d), max_index_of(d));
    const uintptr_t base = array ? layer_base(d, c) : data_of(d);
    const uintptr_t a = base + static_cast<uintptr_t>(int64_t{lane_i32<0>(ax.i0)} * 6);
    const __m128 wx = broadcast(ax.w, 0);
    const bool out0 = ax.out0 & 1, out1 = ax.out1 & 1, exact = ax.exact & 1;
    if (!out0 && !out1) return exact ? single_texel(a, rc) : pair_texels(a, wx, rc);
    // Nothing inside, or a texel centre outside: the border colour, even for a weight that is
    // not finite.
    const __m128 zero = _mm_setzero_ps();
    if (exact || (out0 && out1)) return zero;
    // One texel inside, scaled before the blend; alpha becomes its weight.
    if (out1) return lerp(single_texel(a, rc), zero, wx);
    return lerp(zero, single_texel(a + 6, rc), wx);
}

}  // namespace

#define U16_READ_LINEAR(words, s, stem, core)                                                      \
    U16_ROUTINE(__m128, stem##_##words, #stem "_" #words "_transposed",                             \
                (const ImageDescriptor* d, __m128 c)) {                                             \
        return core<s>(d, c);                                                                       \
    }

U16_LINEAR_SAMPLERS(U16_READ_LINEAR, read_2d_ff, read_2d)
U16_LINEAR_SAMPLERS(U16_READ_LINEAR, read_3d_ff, read_3d)
U16_LINEAR_SAMPLERS(U16_READ_LINEAR, read_2d_arr_ff, read_2d_arr)

#define U16_READ_1D_BORDER(words, s, stem, array)                                                  \
    U16_ROUTINE(__m128, stem##_##words, #stem "_" #words "_transposed",                             \
                (const ImageDescriptor* d, __m128 c)) {                                             \
        return read_1d_border<s, array>(d, c);                                                      \
    }

U16_READ_1D_BORDER(unnormalized_linear_clamp, 17, read_1d_ff, false)
U16_READ_1D_BORDER(normalized_linear_clamp, 25, read_1d_ff, false)
U16_READ_1D_BORDER(unnormalized_linear_clamp, 17, read_1d_arr_ff, true)
U16_READ_1D_BORDER(normalized_linear_clamp, 25, read_1d_arr_ff, true)

}  // namespace u16::U16_NS
