// One-work-item nearest reads at float coordinates of 2D, 3D and 2D-array images (1D images and
// 1D arrays borrow the 2D and 2D-array routines), and the integer-coordinate reads of 2D arrays.
#include <immintrin.h>

#include "common/coord.h"
#include "common/records.h"
#include "common/simd.h"
#include "common/texel.h"
#include "entry/entry.h"

namespace u16::U16_NS {
namespace {

enum class Shape { Image2d, Image3d, Array2d };

// Lanes whose index decides a border test: x, y and, for 3D images, z. A layer never does.
constexpr int border_lanes(Shape shape) { return shape == Shape::Image3d ? 0x7 : 0x3; }

template <Shape shape>
inline uintptr_t address_of(const ImageDescriptor* d, __m128i index) {
    if constexpr (shape == Shape::Image2d) {
        return texel_address(d, lane_i32<0>(index), lane_i32<1>(index));
    } else {
        return texel_address(d, lane_i32<0>(index), lane_i32<1>(index), lane_i32<2>(index));
    }
}

template <Result R, Shape shape, unsigned S>
inline PixelVec<R> read_nearest(const ImageDescriptor* d, __m128 c) {
    constexpr Sampler sampler{S};
    const __m128 size = size_of(d);
    __m128i index = nearest_index<sampler>(c, size);
    if constexpr (sampler.mode() == Mode::Border) {
        if (_mm_movemask_ps(_mm_castsi128_ps(index)) & border_lanes(shape)) return border_pixel<R>();
    }
    if constexpr (shape == Shape::Array2d) {
        // The layer replaces lane 2 of the index vector.
        const __m128i lane2 = _mm_setr_epi32(0, 0, -1, 0);
        index = select_si(lane2, select_layer(c, size), index);
    }
    return to_pixel<R>(load_texel(address_of<shape>(d, index)), d);
}

// Integer coordinates of 2D arrays: x and y as in the 2D read of the same mode, the layer always
// limited to the array's layers.
template <Result R, unsigned S>
inline PixelVec<R> read_array_at_int(const ImageDescriptor* d, __m128i c) {
    constexpr Mode mode = Sampler{S}.mode();
    const __m128i max = max_index_of(d);
    __m128i layer;
    if constexpr (mode == Mode::None) {
        layer = max_epi32(min_epi32(c, max), _mm_setzero_si128());
    } else {
        // Through the float layer selection, then limited once more in integers.
        const __m128 layers = _mm_set1_ps(d->size[2]);
        layer = select_layer(_mm_cvtepi32_ps(c), layers);
        layer = max_epi32(min_epi32(layer, max), _mm_setzero_si128());
    }
    if constexpr (mode == Mode::Border) {
        const __m128i t = _mm_or_si128(_mm_cmpgt_epi32(c, max), c);
        if (_mm_movemask_ps(_mm_castsi128_ps(t)) & 0x3) return border_pixel<R>();
    } else if constexpr (mode == Mode::Edge) {
        c = max_epi32(min_epi32(c, max), _mm_setzero_si128());
    }
    const __m128i lane2 = _mm_setr_epi32(0, 0, -1, 0);
    return to_pixel<R>(load_texel(address_of<Shape::Array2d>(d, select_si(lane2, layer, c))), d);
}

}  // namespace

U16_ENTRIES(U16_NEAREST_SAMPLERS, read_2d_ff, _transposed, __m128, (const ImageDescriptor* d, __m128 c),
            read_nearest<Result::Float, Shape::Image2d, kSampler>(d, c))
U16_ENTRIES(U16_NEAREST_SAMPLERS, read_2d_if, _transposed, __m128i, (const ImageDescriptor* d, __m128 c),
            read_nearest<Result::Signed, Shape::Image2d, kSampler>(d, c))
U16_ENTRIES(U16_NEAREST_SAMPLERS, read_2d_uf, _transposed, __m128i, (const ImageDescriptor* d, __m128 c),
            read_nearest<Result::Unsigned, Shape::Image2d, kSampler>(d, c))
U16_ENTRIES(U16_NEAREST_SAMPLERS, read_3d_ff, _transposed, __m128, (const ImageDescriptor* d, __m128 c),
            read_nearest<Result::Float, Shape::Image3d, kSampler>(d, c))
U16_ENTRIES(U16_NEAREST_SAMPLERS, read_3d_if, _transposed, __m128i, (const ImageDescriptor* d, __m128 c),
            read_nearest<Result::Signed, Shape::Image3d, kSampler>(d, c))
U16_ENTRIES(U16_NEAREST_SAMPLERS, read_3d_uf, _transposed, __m128i, (const ImageDescriptor* d, __m128 c),
            read_nearest<Result::Unsigned, Shape::Image3d, kSampler>(d, c))
U16_ENTRIES(U16_NEAREST_SAMPLERS, read_2d_arr_ff, _transposed, __m128, (const ImageDescriptor* d, __m128 c),
            read_nearest<Result::Float, Shape::Array2d, kSampler>(d, c))
U16_ENTRIES(U16_NEAREST_SAMPLERS, read_2d_arr_if, _transposed, __m128i, (const ImageDescriptor* d, __m128 c),
            read_nearest<Result::Signed, Shape::Array2d, kSampler>(d, c))
U16_ENTRIES(U16_NEAREST_SAMPLERS, read_2d_arr_uf, _transposed, __m128i, (const ImageDescriptor* d, __m128 c),
            read_nearest<Result::Unsigned, Shape::Array2d, kSampler>(d, c))

U16_ENTRIES(U16_INT_COORD_MODES, read_2d_arr_fi, _transposed, __m128, (const ImageDescriptor* d, __m128i c),
            read_array_at_int<Result::Float, kSampler>(d, c))
U16_ENTRIES(U16_INT_COORD_MODES, read_2d_arr_ii, _transposed, __m128i, (const ImageDescriptor* d, __m128i c),
            read_array_at_int<Result::Signed, kSampler>(d, c))
U16_ENTRIES(U16_INT_COORD_MODES, read_2d_arr_ui, _transposed, __m128i, (const ImageDescriptor* d, __m128i c),
            read_array_at_int<Result::Unsigned, kSampler>(d, c))

}  // namespace u16::U16_NS
