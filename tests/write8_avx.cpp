// Compiled with -mavx. Kept free of any header with inline functions (the library header, the
// standard library, the harness) so the linker cannot pick an AVX build of shared inline code
// for the rest of the test program.
#include <immintrin.h>

#include <cstdint>

namespace {
using Write8Avx = void (*)(const void*, __m256, __m256, __m256, __m256, __m128i);
}

extern "C" void u16test_call_write8_avx(const void* fn, const void* desc, const float* q,
                                        int32_t x, int32_t y, int32_t lane2, int32_t lane3) {
    const __m256 a = _mm256_loadu_ps(q);
    const __m256 b = _mm256_loadu_ps(q + 8);
    const __m256 c = _mm256_loadu_ps(q + 16);
    const __m256 d = _mm256_loadu_ps(q + 24);
    reinterpret_cast<Write8Avx>(const_cast<void*>(fn))(desc, a, b, c, d,
                                                       _mm_set_epi32(lane3, lane2, y, x));
}
