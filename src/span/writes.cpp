// Span writes: any number of pixels along one row, from whole pixels (plain table) or from three
// channel arrays (transposed table), four at a time and then one by one. Every channel is
// converted exactly as the one-pixel float write converts it.
#include <immintrin.h>

#include <cstdint>

#include "common/records.h"
#include "common/simd.h"
#include "common/texel.h"
#include "entry/entry.h"
#include "fetch/store.h"

namespace u16::U16_NS {

U16_ENTRY(int, write_array_2d_fi_clamp_none,
          (const ImageDescriptor* d, int64_t x, int64_t y, uint64_t count, const float* pixels)) {
    const unsigned char* wcn = write_anchor(d);
    const uintptr_t row = data_of(d) + static_cast<uintptr_t>(y * d->rowPitch);
    const uintptr_t start = row + static_cast<uintptr_t>(x) * kBytesPerTexel;
    const uint64_t rounds = count / 4;
    for (uint64_t j = 0; j < rounds; ++j) {
        const float* p = pixels + 16 * j;
        store4_pixels(start + 4 * kBytesPerTexel * j, _mm_load_ps(p), _mm_load_ps(p + 4),
                      _mm_load_ps(p + 8), _mm_load_ps(p + 12), wcn);
    }
    for (uint64_t i = 4 * rounds; i < count; ++i) {
        store_float_pixel(start + kBytesPerTexel * i, _mm_load_ps(pixels + 4 * i), wcn);
    }
    return 1;
}

U16_ENTRY(int, write_array_2d_fi_clamp_none_transposed,
          (const ImageDescriptor* d, int64_t x, int64_t y, uint64_t count, const float* r,
           const float* g, const float* b)) {
    const unsigned char* wcn = write_anchor(d);
    const uintptr_t row = data_of(d) + static_cast<uintptr_t>(y * d->rowPitch);
    const uintptr_t start = row + static_cast<uintptr_t>(x) * kBytesPerTexel;
    const uint64_t rounds = count / 4;
    for (uint64_t j = 0; j < rounds; ++j) {
        store4_planes(start + 4 * kBytesPerTexel * j, _mm_load_ps(r + 4 * j), _mm_load_ps(g + 4 * j),
                      _mm_load_ps(b + 4 * j), wcn);
    }
    for (uint64_t i = 4 * rounds; i < count; ++i) {
        store_float_pixel(start + kBytesPerTexel * i, _mm_setr_ps(r[i], g[i], b[i], 0.0f), wcn);
    }
    return 1;
}

// The eight-lane span writes of both tables write nothing and return 1.
U16_ENTRY(int, write8_array_2d_fi_clamp_none, ()) { return 1; }
U16_ENTRY(int, write8_array_2d_fi_clamp_none_transposed, ()) { return 1; }

}  // namespace u16::U16_NS
