// The eight-lane 2D float reads: blocks 770 (whole pixels) and 5897 (channel planes). Each runs
// the four-lane core of its setting twice, lanes 0-3 first, and fills the caller's 128-byte
// record only after both halves are done. The AVX10 copy takes x and y in ymm0 and ymm1 and
// writes with aligned 32-byte stores; the SSE copies take each 256-bit vector in memory (a
// 32-byte struct of two __m128, which the ABI passes on the stack) and write 16-byte stores.
#include <unorm16_rgbx/unorm16_rgbx.h>

#include "lanes/read4_2d.h"

namespace u16::U16_NS::lanes {

template <unsigned S, bool Transposed>
U16_LANES_INLINE void store8(float* out, const Quad& a, const Quad& b) {
#if defined(U16_COPY_AVX10)
    auto join = [](__m128 lo, __m128 hi) { return _mm256_insertf128_ps(_mm256_castps128_ps256(lo), hi, 1); };
    if constexpr (Transposed) {
        _mm256_store_ps(out + 0, join(a.v0, b.v0));
        _mm256_store_ps(out + 8, join(a.v1, b.v1));
        _mm256_store_ps(out + 16, join(a.v2, b.v2));
        _mm256_store_ps(out + 24, join(a.v3, b.v3));
    } else {
        _mm256_store_ps(out + 0, join(a.v0, a.v1));
        _mm256_store_ps(out + 8, join(a.v2, a.v3));
        _mm256_store_ps(out + 16, join(b.v0, b.v1));
        _mm256_store_ps(out + 24, join(b.v2, b.v3));
    }
#else
    if constexpr (Transposed) {
        _mm_store_ps(out + 0, a.v0);
        _mm_store_ps(out + 4, b.v0);
        _mm_store_ps(out + 8, a.v1);
        _mm_store_ps(out + 12, b.v1);
        _mm_store_ps(out + 16, a.v2);
        _mm_store_ps(out + 20, b.v2);
        _mm_store_ps(out + 24, a.v3);
        _mm_store_ps(out + 28, b.v3);
    } else {
        _mm_store_ps(out + 0, a.v0);
        _mm_store_ps(out + 4, a.v1);
        _mm_store_ps(out + 8, a.v2);
        _mm_store_ps(out + 12, a.v3);
        _mm_store_ps(out + 16, b.v0);
        _mm_store_ps(out + 20, b.v1);
        _mm_store_ps(out + 24, b.v2);
        _mm_store_ps(out + 28, b.v3);
    }
#endif
}

#if defined(U16_COPY_AVX10)
#define U16_READ8_PARAMS (float* out, const ImageDescriptor* d, __m256 x, __m256 y)
#define U16_READ8_BODY(s, transposed)                                                              \
    const Quad a = read4<s, transposed>(d, _mm256_castps256_ps128(x), _mm256_castps256_ps128(y)); \
    const Quad b = read4<s, transposed>(d, _mm256_extractf128_ps(x, 1), _mm256_extractf128_ps(y, 1));
#else
using unorm16_rgbx::Vec256;
#define U16_READ8_PARAMS (float* out, const ImageDescriptor* d, Vec256 x, Vec256 y)
#define U16_READ8_BODY(s, transposed)                 \
    const Quad a = read4<s, transposed>(d, x.lo, y.lo); \
    const Quad b = read4<s, transposed>(d, x.hi, y.hi);
#endif

// The AVX10 routines return no vector, so they clear the upper halves of the vector registers
// for a caller that goes on with SSE code.
#if defined(U16_COPY_AVX10)
#define U16_READ8_LEAVE() _mm256_zeroupper()
#else
#define U16_READ8_LEAVE() ((void)0)
#endif

#define U16_READ8(words, s, unit, transposed)                                                     \
    __attribute__((visibility("hidden"), flatten)) float* read8_##words##unit U16_READ8_PARAMS   \
        asm(U16_SYM("read8_2d_ff_" #words #unit));                                                \
    float* read8_##words##unit U16_READ8_PARAMS {                                                 \
        U16_READ8_BODY(s, transposed)                                                             \
        store8<s, transposed>(out, a, b);                                                         \
        U16_READ8_LEAVE();                                                                        \
        return out;                                                                               \
    }

#define U16_READ8_BOTH(words, s, _)        \
    U16_READ8(words, s, , false)           \
    U16_READ8(words, s, _transposed, true)

U16_NEAREST_SAMPLERS(U16_READ8_BOTH, _)
U16_LINEAR_SAMPLERS(U16_READ8_BOTH, _)

}  // namespace u16::U16_NS::lanes
