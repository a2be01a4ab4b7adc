// Entries: how a routine is named and entered, one macro per calling convention.
//
//   U16_ENTRY(ret, name, params) { body }
//       one routine of the standard System V convention, under its library-local symbol;
//   U16_ENTRIES(SAMPLERS, stem, unit, ret, params, call)
//       one standard routine per setting of SAMPLERS (a list of names.h), each returning `call`,
//       an expression in which kSampler is the setting's SamplerIndex;
//   U16_ENTRIES_AS(SAMPLERS, name, stem, unit, ret, params, call)
//       the same with a C++ name of its own, the symbol still spelt from the stem;
//   U16_RETURN4_ENTRIES(SAMPLERS, stem, unit, params, call)
//       the same for routines that return four vectors in registers (the four-lane reads):
//       `call` yields a Quad, which the entry pins into the result registers of the copy.
//
// Hidden visibility makes the linker keep each name as a local symbol of the library. flatten
// keeps each entry one body with no calls, whatever the inliner would decide alone.
#pragma once

#include <immintrin.h>

#include "common/copy.h"
#include "common/simd.h"
#include "entry/names.h"
#include "fetch/frame.h"

namespace u16::U16_NS {

// Return of sixteen floats in registers (ymm0, ymm1 in the AVX10 copy, xmm0..xmm3 in the others),
// which no C++ return type gives. Ret4 is the type of the routine's nominal first register. The
// values are pinned with local register variables and an empty asm volatile right before the
// return: nothing runs after the asm but the epilogue, which touches no vector register, and the
// AVX10 routine returns its first register as an __m256, so the compiler inserts no vzeroupper
// that would clear the upper halves. This costs nothing over a plain return; an assembly stub
// would need a round trip of the result through memory. The AVX10 values are joined before the
// registers are bound: a call between binding and the asm (an out-of-line helper in an
// unoptimised or instrumented build) could clobber them.
#if defined(U16_COPY_AVX10)
using Ret4 = __m256;
#define U16_RETURN_IN_REGISTERS(v0, v1, v2, v3)                                  \
    do {                                                                         \
        const __m256 u16_a = ::u16::U16_NS::join((v0), (v1));                    \
        const __m256 u16_b = ::u16::U16_NS::join((v2), (v3));                    \
        register __m256 u16_r0 asm("xmm0") = u16_a;                              \
        register __m256 u16_r1 asm("xmm1") = u16_b;                              \
        asm volatile("" : "+x"(u16_r0) : "x"(u16_r1));                           \
        return u16_r0;                                                           \
    } while (0)
#else
using Ret4 = __m128;
#define U16_RETURN_IN_REGISTERS(v0, v1, v2, v3)                                  \
    do {                                                                         \
        register __m128 u16_r0 asm("xmm0") = (v0);                               \
        register __m128 u16_r1 asm("xmm1") = (v1);                               \
        register __m128 u16_r2 asm("xmm2") = (v2);                               \
        register __m128 u16_r3 asm("xmm3") = (v3);                               \
        asm volatile("" : "+x"(u16_r0) : "x"(u16_r1), "x"(u16_r2), "x"(u16_r3)); \
        return u16_r0;                                                           \
    } while (0)
#endif

}  // namespace u16::U16_NS

#define U16_ENTRY_AS(ret, name, symbolName, params)                                              \
    __attribute__((visibility("hidden"), flatten)) ret name params asm(U16_SYMBOL(symbolName)); \
    ret name params
#define U16_ENTRY(ret, name, params) U16_ENTRY_AS(ret, name, name, params)

#define U16_ENTRY_EACH_(words, s, names, unit, ret, params, ...)                                  \
    U16_ENTRY_AS(ret, U16_NAME(U16_FIRST_ names, words, unit), U16_NAME(U16_SECOND_ names, words, unit), \
                 params) {                                                                        \
        constexpr unsigned kSampler = s;                                                          \
        return __VA_ARGS__;                                                                       \
    }
#define U16_FIRST_(a, b) a
#define U16_SECOND_(a, b) b
#define U16_ENTRIES(SAMPLERS, stem, unit, ret, params, ...) \
    SAMPLERS(U16_ENTRY_EACH_, (stem, stem), unit, ret, params, __VA_ARGS__)
#define U16_ENTRIES_AS(SAMPLERS, name, stem, unit, ret, params, ...) \
    SAMPLERS(U16_ENTRY_EACH_, (name, stem), unit, ret, params, __VA_ARGS__)

// The register-return entries carry no sanitizer instrumentation: a sanitizer's epilogue (stack
// shadow clean-up) would run after the registers are pinned and may use the vector registers
// that hold results.
#define U16_RETURN4_EACH_(words, s, stem, unit, params, ...)                                   \
    __attribute__((visibility("hidden"), flatten, no_sanitize("address", "undefined")))       \
    ::u16::U16_NS::Ret4 U16_NAME(stem, words, unit) params                                    \
        asm(U16_SYMBOL(U16_NAME(stem, words, unit)));                                          \
    ::u16::U16_NS::Ret4 U16_NAME(stem, words, unit) params {                                   \
        constexpr unsigned kSampler = s;                                                       \
        const ::u16::U16_NS::Quad u16_q = __VA_ARGS__;                                         \
        U16_RETURN_IN_REGISTERS(u16_q.v0, u16_q.v1, u16_q.v2, u16_q.v3);                       \
    }
#define U16_RETURN4_ENTRIES(SAMPLERS, stem, unit, params, ...) \
    SAMPLERS(U16_RETURN4_EACH_, stem, unit, params, __VA_ARGS__)
