// Register conventions of the four- and eight-lane 2D reads around the C++ cores.
//
// The four-lane reads return sixteen floats in registers (ymm0 and ymm1 in the AVX10 copy,
// xmm0..xmm3 in the others), which no C++ return type gives. The routine pins its results with
// local register variables and an empty asm volatile right before returning: nothing runs after
// the asm but the epilogue, which touches no vector register, and the AVX10 routine returns its
// first register as an __m256, so the compiler inserts no vzeroupper that would clear the upper
// halves. This costs nothing over a plain return (checked in the disassembly); an assembly stub
// would need a round trip of the result through memory.
#pragma once

#include <immintrin.h>

#include "common/copy.h"
#include "lanes/read4_2d.h"

namespace u16::U16_NS::lanes {

#if defined(U16_COPY_AVX10)
using Read4Ret = __m256;
__attribute__((always_inline)) inline __m256 join(__m128 lo, __m128 hi) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(lo), hi, 1);
}
// The joined values are formed before the register variables are bound: a call between binding
// and the asm (an out-of-line helper in an unoptimised or instrumented build) could clobber them.
#define U16_RETURN_QUAD(q)                                                       \
    do {                                                                         \
        const __m256 u16_a = ::u16::U16_NS::lanes::join((q).v0, (q).v1);         \
        const __m256 u16_b = ::u16::U16_NS::lanes::join((q).v2, (q).v3);         \
        register __m256 u16_r0 asm("xmm0") = u16_a;                              \
        register __m256 u16_r1 asm("xmm1") = u16_b;                              \
        asm volatile("" : "+x"(u16_r0) : "x"(u16_r1));                           \
        return u16_r0;                                                           \
    } while (0)
#else
using Read4Ret = __m128;
#define U16_RETURN_QUAD(q)                                                       \
    do {                                                                         \
        register __m128 u16_r0 asm("xmm0") = (q).v0;                             \
        register __m128 u16_r1 asm("xmm1") = (q).v1;                             \
        register __m128 u16_r2 asm("xmm2") = (q).v2;                             \
        register __m128 u16_r3 asm("xmm3") = (q).v3;                             \
        asm volatile("" : "+x"(u16_r0) : "x"(u16_r1), "x"(u16_r2), "x"(u16_r3)); \
        return u16_r0;                                                           \
    } while (0)
#endif

}  // namespace u16::U16_NS::lanes
