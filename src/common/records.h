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

}  // namespace u16

namespace u16::U16_NS {

// Byte address arithmetic stays in integers; only the address actually touched becomes a pointer.
inline uintptr_t data_of(const ImageDescriptor* d) { return reinterpret_cast<uintptr_t>(d->data); }

inline const unsigned char* read_anchor(const ImageDescriptor* d) {
    return static_cast<const unsigned char*>(d->readConstants);
}
inline const unsigned char* write_anchor(const ImageDescriptor* d) {
    return static_cast<const unsigned char*>(d->writeConstants);
}

}  // namespace u16::U16_NS
