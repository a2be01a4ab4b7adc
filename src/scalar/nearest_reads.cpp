// One-work-item nearest reads at float coordinates of 2D, 3D and 2D-array images (1D images and
// 1D arrays borrow the 2D and 2D-array routines), and the integer-coordinate reads of 2D arrays.
#include <immintrin.h>

#include "common/coord.h"
#include "common/records.h"
#include "common/simd.h"
#include "common/texel.h"

namespace u16::U16_NS {
namespace {

enum class Shape { Image2d, Image3d, Array2d };

inline __m128 size_of(const ImageDescriptor* d) { return _mm_load_ps(d->size); }
inline __m128i max_index_of(const ImageDescriptor* d) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(d->maxIndex));
}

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

#define U16_READ_NEAREST(words, s, stem, result, shape)                                            \
    U16_ROUTINE(PixelVec<Result::result>, stem##_##words, #stem "_" #words "_transposed",          \
                (const ImageDescriptor* d, __m128 c)) {                                             \
        return read_nearest<Result::result, Shape::shape, s>(d, c);                                 \
    }

U16_NEAREST_SAMPLERS(U16_READ_NEAREST, read_2d_ff, Float, Image2d)
U16_NEAREST_SAMPLERS(U16_READ_NEAREST, read_2d_if, Signed, Image2d)
U16_NEAREST_SAMPLERS(U16_READ_NEAREST, read_2d_uf, Unsigned, Image2d)
U16_NEAREST_SAMPLERS(U16_READ_NEAREST, read_3d_ff, Float, Image3d)
U16_NEAREST_SAMPLERS(U16_READ_NEAREST, read_3d_if, Signed, Image3d)
U16_NEAREST_SAMPLERS(U16_READ_NEAREST, read_3d_uf, Unsigned, Image3d)
U16_NEAREST_SAMPLERS(U16_READ_NEAREST, read_2d_arr_ff, Float, Array2d)
U16_NEAREST_SAMPLERS(U16_READ_NEAREST, read_2d_arr_if, Signed, Array2d)
U16_NEAREST_SAMPLERS(U16_READ_NEAREST, read_2d_arr_uf, Unsigned, Array2d)

#define U16_READ_ARRAY_AT_INT(words, s, stem, result)                                              \
    U16_ROUTINE(PixelVec<Result::result>, stem##_##words, #stem "_" #words "_transposed",          \
                (const ImageDescriptor* d, __m128i c)) {                                            \
        return read_array_at_int<Result::result, s>(d, c);                                          \
    }

U16_INT_COORD_MODES(U16_READ_ARRAY_AT_INT, read_2d_arr_fi, Float)
U16_INT_COORD_MODES(U16_READ_ARRAY_AT_INT, read_2d_arr_ii, Signed)
U16_INT_COORD_MODES(U16_READ_ARRAY_AT_INT, read_2d_arr_ui, Unsigned)

}  // namespace u16::U16_NS
