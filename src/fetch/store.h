// The write side of the fetch layer: four consecutive texels stored from whole pixels or from
// channel planes. Every channel is converted exactly as the one-pixel float write converts it.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "common/records.h"
#include "common/simd.h"
#include "common/texel.h"

namespace u16::U16_NS {

// Four whole pixels: regroup the twelve colour channels into three vectors, convert them and
// store 24 contiguous bytes in two stores. Alpha lanes take no part.
inline void store4_pixels(uintptr_t address, __m128 p0, __m128 p1, __m128 p2, __m128 p3,
                              const unsigned char* wcn) {
    const __m128 b0r1 = _mm_shuffle_ps(p0, p1, _MM_SHUFFLE(0, 0, 2, 2));   // b0 b0 r1 r1
    const __m128 v0 = _mm_shuffle_ps(p0, b0r1, _MM_SHUFFLE(2, 0, 1, 0));   // r0 g0 b0 r1
    const __m128 v1 = _mm_shuffle_ps(p1, p2, _MM_SHUFFLE(1, 0, 2, 1));     // g1 b1 r2 g2
    const __m128 b2r3 = _mm_shuffle_ps(p2, p3, _MM_SHUFFLE(0, 0, 2, 2));   // b2 b2 r3 r3
    const __m128 v2 = _mm_shuffle_ps(b2r3, p3, _MM_SHUFFLE(2, 1, 2, 0));   // b2 r3 g3 b3
    const __m128i w01 = pack_u16(write_convert(v0, wcn), write_convert(v1, wcn), wcn);
    const __m128i c2 = write_convert(v2, wcn);
    const __m128i w2 = pack_u16(c2, c2, wcn);
    auto* p = reinterpret_cast<unsigned char*>(address);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), w01);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), w2);
}

// Channel planes are first limited to [0, upper clamp] (a NaN channel becomes 0), so the rounded
// values already lie in 0..65535 and the stored words are formed without a saturating pack.
inline __m128i plane_words(__m128 plane, const unsigned char* wcn) {
    const __m128 clamped = _mm_min_ps(_mm_max_ps(plane, _mm_setzero_ps()), slot_ps(wcn, wc::kWriteUpperClamp));
    return _mm_cvtps_epi32(_mm_mul_ps(clamped, slot_ps(wcn, wc::kWriteScale)));
}

inline void store4_planes(uintptr_t address, __m128 r, __m128 g, __m128 b, const unsigned char* wcn) {
    const __m128i rg = _mm_or_si128(plane_words(r, wcn), _mm_slli_epi32(plane_words(g, wcn), 16));
    const __m128i bw = plane_words(b, wcn);
    auto* p = reinterpret_cast<unsigned char*>(address);
    const auto store = [p](int k, uint32_t rg_k, uint32_t b_k) {
        const uint16_t b16 = static_cast<uint16_t>(b_k);
        std::memcpy(p + kBytesPerTexel * k, &rg_k, 4);
        std::memcpy(p + kBytesPerTexel * k + 4, &b16, 2);
    };
    store(0, static_cast<uint32_t>(lane_i32<0>(rg)), static_cast<uint32_t>(lane_i32<0>(bw)));
    store(1, static_cast<uint32_t>(lane_i32<1>(rg)), static_cast<uint32_t>(lane_i32<1>(bw)));
    store(2, static_cast<uint32_t>(lane_i32<2>(rg)), static_cast<uint32_t>(lane_i32<2>(bw)));
    store(3, static_cast<uint32_t>(lane_i32<3>(rg)), static_cast<uint32_t>(lane_i32<3>(bw)));
}

}  // namespace u16::U16_NS
