// Texels of one work-item into a pixel: one texel, or two horizontal neighbours blended on their
// stored values before a single scaling.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "common/coord.h"
#include "common/simd.h"
#include "common/texel.h"

namespace u16::U16_NS {

// One texel: its six bytes, scaled, alpha 1.0.
U16_INLINE __m128 single_texel(uintptr_t address, const unsigned char* consts) {
    return to_float_pixel(load_texel(address), consts);
}

// The texels at A and A + 6: the twelve bytes as two overlapping 8-byte loads at A and A + 4,
// blended per channel on the stored values (exact as floats), then scaled once.
U16_INLINE __m128 pair_texels(uintptr_t address, __m128 wx, const unsigned char* consts) {
    const auto* p = reinterpret_cast<const unsigned char*>(address);
    uint64_t first, second;
    std::memcpy(&first, p, 8);       // r0 g0 b0 r1
    std::memcpy(&second, p + 4, 8);  // b0 r1 g1 b1
    const __m128i right = _mm_srli_epi64(_mm_cvtsi64_si128(static_cast<long long>(second)), 16);
    const __m128i words =
        pair_alpha_words(_mm_unpacklo_epi64(_mm_cvtsi64_si128(static_cast<long long>(first)), right));
    const __m128i zero = _mm_setzero_si128();
    const __m128 a = _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero));
    const __m128 b = _mm_cvtepi32_ps(_mm_unpackhi_epi16(words, zero));
    const __m128 scaled = _mm_mul_ps(lerp(a, b, wx), slot_ps(consts, rc::kReadScale));
    return pair_alpha_one(scaled, consts);
}

}  // namespace u16::U16_NS
