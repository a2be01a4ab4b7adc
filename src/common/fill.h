// Block fills of the library's own: set a block of bytes to zero, or fill it by repeating a
// 4-byte pattern. Routines must call nothing, so these are inline loops of 16-byte stores, kept
// opaque to the compiler so it does not turn them back into calls of memset.
//
// Both take a destination whose address is a multiple of 16 and any byte count; the bytes past
// the last whole 16-byte block are written one at a time.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/copy.h"

namespace u16::U16_NS {

U16_INLINE void fill_vector(void* dst, __m128i v, std::size_t bytes) {
    auto* p = static_cast<unsigned char*>(dst);
    unsigned char* const end = p + (bytes & ~std::size_t{15});
    while (p != end) {
        _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
        p += 16;
        // An opaque step: the loop stays a loop of vector stores, not a library call.
        __asm__("" : "+r"(p));
    }
    unsigned char tail[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(tail), v);
    for (std::size_t k = 0; k < (bytes & 15); ++k) {
        p[k] = tail[k];
        __asm__("" : "+r"(p));
    }
}

U16_INLINE void fill_zero(void* dst, std::size_t bytes) {
    fill_vector(dst, _mm_setzero_si128(), bytes);
}

U16_INLINE void fill_pattern4(void* dst, const void* pattern,
                                                         std::size_t bytes) {
    int32_t word;
    std::memcpy(&word, pattern, 4);
    fill_vector(dst, _mm_set1_epi32(word), bytes);
}

}  // namespace u16::U16_NS
