// One-pixel writes of 2D and 3D images (float, signed, unsigned colours) and convert_pixel.
// Writes behave as address mode none: the caller keeps the coordinate inside the image.
#include <immintrin.h>

#include "common/records.h"
#include "common/simd.h"
#include "common/texel.h"
#include "entry/entry.h"

namespace u16::U16_NS {
namespace {

// Lanes past the image's dimensions are not read, so a 2D write takes lanes 0 and 1 and lane 2 may
// hold anything. No lane is tested or limited here.
template <int Dims>
inline uintptr_t write_address(const ImageDescriptor* d, __m128i c) {
    if constexpr (Dims == 3) {
        return texel_address(d, lane_i32<0>(c), lane_i32<1>(c), lane_i32<2>(c));
    } else {
        return texel_address(d, lane_i32<0>(c), lane_i32<1>(c));
    }
}

template <int Dims>
inline void write_float(const ImageDescriptor* d, __m128 colour, __m128i c) {
    store_float_pixel(write_address<Dims>(d, c), colour, write_anchor(d));
}

// Integer colours reach the store without the scaling constants being applied here, and each lane
// keeps its sign.
template <int Dims>
inline void write_signed(const ImageDescriptor* d, __m128i colour, __m128i c) {
    store_saturated(write_address<Dims>(d, c), colour, write_anchor(d));
}

// The store is shared with the signed write and sees only bits: 4294967295 and -1 are both
// 0xFFFFFFFF. Limiting the lanes as unsigned first keeps large values from being taken for
// negative ones.
template <int Dims>
inline void write_unsigned(const ImageDescriptor* d, __m128i colour, __m128i c) {
    store_saturated(write_address<Dims>(d, c), limit_unsigned(colour), write_anchor(d));
}

}  // namespace

U16_ENTRY(void, write_2d_fi_clamp_none_transposed, (const ImageDescriptor* d, __m128 colour, __m128i c)) {
    write_float<2>(d, colour, c);
}
U16_ENTRY(void, write_3d_fi_clamp_none_transposed, (const ImageDescriptor* d, __m128 colour, __m128i c)) {
    write_float<3>(d, colour, c);
}
U16_ENTRY(void, write_2d_ii_clamp_none_transposed, (const ImageDescriptor* d, __m128i colour, __m128i c)) {
    write_signed<2>(d, colour, c);
}
U16_ENTRY(void, write_3d_ii_clamp_none_transposed, (const ImageDescriptor* d, __m128i colour, __m128i c)) {
    write_signed<3>(d, colour, c);
}
// Signed and unsigned colours arrive in the same vector type, so the choice of entry alone decides
// how the bits are read.
U16_ENTRY(void, write_2d_ui_clamp_none_transposed, (const ImageDescriptor* d, __m128i colour, __m128i c)) {
    write_unsigned<2>(d, colour, c);
}
U16_ENTRY(void, write_3d_ui_clamp_none_transposed, (const ImageDescriptor* d, __m128i colour, __m128i c)) {
    write_unsigned<3>(d, colour, c);
}

// No descriptor: the third argument is the write-constants anchor itself.
U16_ENTRY(void, convert_pixel_transposed,
          (const float* colour, void* texel, const void* write_constants)) {
    // The unaligned load lets the colour sit at any float address, but it reads all 16 bytes, so a
    // fourth float must be readable. Sharing the store with the float image writes gives the same
    // texel for the same constants.
    store_float_pixel(reinterpret_cast<uintptr_t>(texel), _mm_loadu_ps(colour),
                      static_cast<const unsigned char*>(write_constants));
}

}  // namespace u16::U16_NS
