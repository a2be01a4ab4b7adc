// The records every routine shares: descriptor fields, constant-block slots, sampler settings.
#pragma once

#include <unorm16_rgbx/unorm16_rgbx.h>

#include <immintrin.h>

#include <cstdint>
#include <type_traits>

#include "common/copy.h"

namespace u16 {

using unorm16_rgbx::ImageDescriptor;

// Sampler setting decoded at compile time from its SamplerIndex.
enum class Mode : unsigned { None = 0, Border = 1, Edge = 2, Repeat = 3, Mirror = 4 };

struct Sampler {
    unsigned index;
    constexpr Mode mode() const { return static_cast<Mode>(index & 7u); }
    constexpr bool normalized() const { return (index & 8u) != 0; }
    constexpr bool linear() const { return (index & 16u) != 0; }
};

// Result kinds of a read.
enum class Result { Float, Signed, Unsigned };

// The vector a read of each result kind returns: Pixel4f, or Pixel4i / Pixel4u.
template <Result R>
using PixelVec = std::conditional_t<R == Result::Float, __m128, __m128i>;

namespace rc = unorm16_rgbx::read_constants;
namespace wc = unorm16_rgbx::write_constants;

// Bytes of one stored texel (r, g, b, 16 bits each).
inline constexpr int64_t kBytesPerTexel = static_cast<int64_t>(unorm16_rgbx::kBytesPerTexel);

}  // namespace u16

namespace u16::U16_NS {

// ---- descriptor accessors ----
// Byte address arithmetic stays in integers; only the address actually touched becomes a pointer.
U16_INLINE uintptr_t data_of(const ImageDescriptor* d) { return reinterpret_cast<uintptr_t>(d->data); }

// Extents as floats and largest indices (extent - 1) as integers, lanes x, y, z and one unused.
U16_INLINE __m128 size_of(const ImageDescriptor* d) { return _mm_load_ps(d->size); }
U16_INLINE __m128i max_index_of(const ImageDescriptor* d) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(d->maxIndex));
}

// Texel (x, y) of the plane at `base`: base + y * pitch + 6 * x, the indices widened with their
// sign, 64-bit products. Every texel address of every family is formed here.
U16_INLINE uintptr_t texel_address(uintptr_t base, int64_t pitch, int32_t x, int32_t y) {
    return base + static_cast<uintptr_t>(int64_t{y} * pitch + int64_t{x} * kBytesPerTexel);
}
U16_INLINE uintptr_t texel_address(const ImageDescriptor* d, int32_t x, int32_t y) {
    return texel_address(data_of(d), d->rowPitch, x, y);
}
// 3D images and arrays: plus z * slice pitch.
U16_INLINE uintptr_t texel_address(const ImageDescriptor* d, int32_t x, int32_t y, int32_t z) {
    return texel_address(d, x, y) + static_cast<uintptr_t>(int64_t{z} * d->slicePitch);
}

U16_INLINE const unsigned char* read_anchor(const ImageDescriptor* d) {
    return static_cast<const unsigned char*>(d->readConstants);
}
U16_INLINE const unsigned char* write_anchor(const ImageDescriptor* d) {
    return static_cast<const unsigned char*>(d->writeConstants);
}

}  // namespace u16::U16_NS
