// Writes of runs of pixels along one row: four, eight or any number, from whole pixels (plain
// table) or from channel planes (transposed table). Every channel is converted exactly as the
// one-pixel float write converts it.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "common/records.h"
#include "common/simd.h"
#include "common/texel.h"

namespace u16::U16_NS {

// 256-bit values reach the SSE copies in memory, lanes 0..3 first.
struct Half256 {
    __m128 lo, hi;
};

namespace {

inline uintptr_t run_address(const ImageDescriptor* d, __m128i c, int32_t dx = 0) {
    // x + dx wraps in 32 bits as the coordinate lane itself would.
    const int32_t x = static_cast<int32_t>(static_cast<uint32_t>(lane_i32<0>(c)) + static_cast<uint32_t>(dx));
    return texel_address(d, x, lane_i32<1>(c));
}

// Four whole pixels: regroup the twelve colour channels into three vectors, convert them and
// store 24 contiguous bytes in two stores. Alpha lanes take no part.
inline void write4_pixels(uintptr_t address, __m128 p0, __m128 p1, __m128 p2, __m128 p3,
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

inline void write4_planes(uintptr_t address, __m128 r, __m128 g, __m128 b, const unsigned char* wcn) {
    const __m128i rg = _mm_or_si128(plane_words(r, wcn), _mm_slli_epi32(plane_words(g, wcn), 16));
    const __m128i bw = plane_words(b, wcn);
    auto* p = reinterpret_cast<unsigned char*>(address);
    const auto store = [p](int k, uint32_t rg_k, uint32_t b_k) {
        const uint16_t b16 = static_cast<uint16_t>(b_k);
        std::memcpy(p + 6 * k, &rg_k, 4);
        std::memcpy(p + 6 * k + 4, &b16, 2);
    };
    store(0, static_cast<uint32_t>(lane_i32<0>(rg)), static_cast<uint32_t>(lane_i32<0>(bw)));
    store(1, static_cast<uint32_t>(lane_i32<1>(rg)), static_cast<uint32_t>(lane_i32<1>(bw)));
    store(2, static_cast<uint32_t>(lane_i32<2>(rg)), static_cast<uint32_t>(lane_i32<2>(bw)));
    store(3, static_cast<uint32_t>(lane_i32<3>(rg)), static_cast<uint32_t>(lane_i32<3>(bw)));
}

}  // namespace

// ---- plain table ----
U16_ROUTINE(void, write4_plain, "write4_2d_fi_clamp_none",
            (const ImageDescriptor* d, __m128 p0, __m128 p1, __m128 p2, __m128 p3, __m128i c)) {
    write4_pixels(run_address(d, c), p0, p1, p2, p3, write_anchor(d));
}

#if defined(U16_COPY_AVX10)
U16_ROUTINE(void, write8_plain, "write8_2d_fi_clamp_none",
            (const ImageDescriptor* d, __m256 q0, __m256 q1, __m256 q2, __m256 q3, __m128i c)) {
    const unsigned char* wcn = write_anchor(d);
    write4_pixels(run_address(d, c), _mm256_castps256_ps128(q0), _mm256_castps256_ps128(q1),
                  _mm256_castps256_ps128(q2), _mm256_castps256_ps128(q3), wcn);
    write4_pixels(run_address(d, c, 4), _mm256_extractf128_ps(q0, 1), _mm256_extractf128_ps(q1, 1),
                  _mm256_extractf128_ps(q2, 1), _mm256_extractf128_ps(q3, 1), wcn);
}
#else
U16_ROUTINE(void, write8_plain, "write8_2d_fi_clamp_none",
            (const ImageDescriptor* d, Half256 q0, Half256 q1, Half256 q2, Half256 q3, __m128i c)) {
    const unsigned char* wcn = write_anchor(d);
    write4_pixels(run_address(d, c), q0.lo, q1.lo, q2.lo, q3.lo, wcn);
    write4_pixels(run_address(d, c, 4), q0.hi, q1.hi, q2.hi, q3.hi, wcn);
}
#endif

U16_ROUTINE(int, write_span_plain, "write_array_2d_fi_clamp_none",
            (const ImageDescriptor* d, int64_t x, int64_t y, uint64_t count, const float* pixels)) {
    const unsigned char* wcn = write_anchor(d);
    const uintptr_t row = data_of(d) + static_cast<uintptr_t>(y * d->rowPitch);
    const uintptr_t start = row + static_cast<uintptr_t>(x) * 6;
    const uint64_t rounds = count / 4;
    for (uint64_t j = 0; j < rounds; ++j) {
        const float* p = pixels + 16 * j;
        write4_pixels(start + 24 * j, _mm_load_ps(p), _mm_load_ps(p + 4), _mm_load_ps(p + 8),
                      _mm_load_ps(p + 12), wcn);
    }
    for (uint64_t i = 4 * rounds; i < count; ++i) {
        store_float_pixel(start + 6 * i, _mm_load_ps(pixels + 4 * i), wcn);
    }
    return 1;
}

U16_ROUTINE(int, write8_span_plain, "write8_array_2d_fi_clamp_none", ()) { return 1; }

// ---- transposed table ----
U16_ROUTINE(void, write4_transposed, "write4_2d_fi_clamp_none_transposed",
            (const ImageDescriptor* d, __m128 r, __m128 g, __m128 b, __m128 a, __m128i c)) {
    (void)a;
    write4_planes(run_address(d, c), r, g, b, write_anchor(d));
}

#if defined(U16_COPY_AVX10)
U16_ROUTINE(void, write8_transposed, "write8_2d_fi_clamp_none_transposed",
            (const ImageDescriptor* d, __m256 r, __m256 g, __m256 b, __m256 a, __m128i c)) {
    (void)a;
    const unsigned char* wcn = write_anchor(d);
    write4_planes(run_address(d, c), _mm256_castps256_ps128(r), _mm256_castps256_ps128(g),
                  _mm256_castps256_ps128(b), wcn);
    write4_planes(run_address(d, c, 4), _mm256_extractf128_ps(r, 1), _mm256_extractf128_ps(g, 1),
                  _mm256_extractf128_ps(b, 1), wcn);
}
#else
U16_ROUTINE(void, write8_transposed, "write8_2d_fi_clamp_none_transposed",
            (const ImageDescriptor* d, Half256 r, Half256 g, Half256 b, Half256 a, __m128i c)) {
    (void)a;
    const unsigned char* wcn = write_anchor(d);
    write4_planes(run_address(d, c), r.lo, g.lo, b.lo, wcn);
    write4_planes(run_address(d, c, 4), r.hi, g.hi, b.hi, wcn);
}
#endif

U16_ROUTINE(int, write_span_transposed, "write_array_2d_fi_clamp_none_transposed",
            (const ImageDescriptor* d, int64_t x, int64_t y, uint64_t count, const float* r,
             const float* g, const float* b)) {
    const unsigned char* wcn = write_anchor(d);
    const uintptr_t row = data_of(d) + static_cast<uintptr_t>(y * d->rowPitch);
    const uintptr_t start = row + static_cast<uintptr_t>(x) * 6;
    const uint64_t rounds = count / 4;
    for (uint64_t j = 0; j < rounds; ++j) {
        write4_planes(start + 24 * j, _mm_load_ps(r + 4 * j), _mm_load_ps(g + 4 * j),
                      _mm_load_ps(b + 4 * j), wcn);
    }
    for (uint64_t i = 4 * rounds; i < count; ++i) {
        store_float_pixel(start + 6 * i, _mm_setr_ps(r[i], g[i], b[i], 0.0f), wcn);
    }
    return 1;
}

U16_ROUTINE(int, write8_span_transposed, "write8_array_2d_fi_clamp_none_transposed", ()) {
    return 1;
}

}  // namespace u16::U16_NS
