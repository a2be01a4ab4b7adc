// Stored texels: load, read conversion, write conversion, store (addresses: records.h).
//
// A texel is six bytes at 2-byte alignment at best. Every access is one 4-byte access (r, g) and
// one 2-byte access (b) at +4, so a call touches exactly the bytes of the texels it uses.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "common/records.h"
#include "common/simd.h"

namespace u16::U16_NS {

// One texel as 16-bit words (r, g, b, 0, ...) in the low half: a 4-byte and a 2-byte load.
inline __m128i load_texel_words(uintptr_t address) {
    const auto* p = reinterpret_cast<const unsigned char*>(address);
    uint32_t rg;
    uint16_t b;
    std::memcpy(&rg, p, 4);
    std::memcpy(&b, p + 4, 2);
    return _mm_insert_epi16(_mm_cvtsi32_si128(static_cast<int>(rg)), b, 2);
}

// The stored values as 32-bit lanes (r, g, b, 0).
inline __m128i load_texel(uintptr_t address) {
    return _mm_unpacklo_epi16(load_texel_words(address), _mm_setzero_si128());
}

// Float result: each value times the read scale (a multiplication by the rounded reciprocal,
// never a division), alpha 1.0.
inline __m128 to_float_pixel(__m128i stored, const unsigned char* read_constants) {
    const __m128 scaled = _mm_mul_ps(_mm_cvtepi32_ps(stored), slot_ps(read_constants, rc::kReadScale));
    return with_alpha_one(scaled, read_constants);
}

// Integer result, signed and unsigned alike: the stored values unscaled, alpha 65535.
inline __m128i to_int_pixel(__m128i stored) {
    return _mm_or_si128(stored, _mm_setr_epi32(0, 0, 0, 0xFFFF));
}

template <Result R>
inline PixelVec<R> to_pixel(__m128i stored, const ImageDescriptor* d) {
    if constexpr (R == Result::Float) {
        return to_float_pixel(stored, read_anchor(d));
    } else {
        return to_int_pixel(stored);
    }
}

// The border colour: all four lanes zero for every result type.
template <Result R>
inline PixelVec<R> border_pixel() {
    if constexpr (R == Result::Float) {
        return _mm_setzero_ps();
    } else {
        return _mm_setzero_si128();
    }
}

// ---- writes ----
// WriteConversion up to the integer: min(upper clamp, c) keeps a NaN channel NaN, the product is
// rounded to nearest even, and NaN or overflow converts to INT32_MIN, which saturation maps to 0.
inline __m128i write_convert(__m128 colour, const unsigned char* write_constants) {
    const __m128 m = _mm_min_ps(slot_ps(write_constants, wc::kWriteUpperClamp), colour);
    return _mm_cvtps_epi32(_mm_mul_ps(m, slot_ps(write_constants, wc::kWriteScale)));
}

// The first four words of a saturated pack hold r, g, b (and the unused fourth channel).
inline void store_words(uintptr_t address, __m128i words) {
    auto* p = reinterpret_cast<unsigned char*>(address);
    const uint32_t rg = static_cast<uint32_t>(_mm_cvtsi128_si32(words));
    const uint16_t b = static_cast<uint16_t>(_mm_extract_epi16(words, 2));
    std::memcpy(p, &rg, 4);
    std::memcpy(p + 4, &b, 2);
}

// One texel from 32-bit channel values that may lie outside 0..65535 (signed saturation).
inline void store_saturated(uintptr_t address, __m128i channels, const unsigned char* write_constants) {
    store_words(address, pack_u16(channels, channels, write_constants));
}

inline void store_float_pixel(uintptr_t address, __m128 colour, const unsigned char* write_constants) {
    store_saturated(address, write_convert(colour, write_constants), write_constants);
}

}  // namespace u16::U16_NS
