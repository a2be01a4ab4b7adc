// Four- and eight-pixel writes along one row, from whole pixels (plain table) or from channel
// planes (transposed table). The eight-pixel writes take 256-bit values (Arg256) and store their
// lanes 0-3, then 4-7. Writes behave as address mode none: the caller keeps the run inside.
#include <immintrin.h>

#include <cstdint>

#include "common/records.h"
#include "common/simd.h"
#include "entry/entry.h"
#include "fetch/store.h"

namespace u16::U16_NS {
namespace {

inline uintptr_t run_address(const ImageDescriptor* d, __m128i c, int32_t dx = 0) {
    // x + dx wraps in 32 bits as the coordinate lane itself would.
    const int32_t x = static_cast<int32_t>(static_cast<uint32_t>(lane_i32<0>(c)) + static_cast<uint32_t>(dx));
    return texel_address(d, x, lane_i32<1>(c));
}

}  // namespace

// ---- plain table ----
U16_ENTRY(void, write4_2d_fi_clamp_none,
          (const ImageDescriptor* d, __m128 p0, __m128 p1, __m128 p2, __m128 p3, __m128i c)) {
    store4_pixels(run_address(d, c), p0, p1, p2, p3, write_anchor(d));
}

U16_ENTRY(void, write8_2d_fi_clamp_none,
          (const ImageDescriptor* d, Arg256 q0, Arg256 q1, Arg256 q2, Arg256 q3, __m128i c)) {
    const unsigned char* wcn = write_anchor(d);
    store4_pixels(run_address(d, c), low_half(q0), low_half(q1), low_half(q2), low_half(q3), wcn);
    store4_pixels(run_address(d, c, 4), high_half(q0), high_half(q1), high_half(q2), high_half(q3), wcn);
}

// ---- transposed table ----
U16_ENTRY(void, write4_2d_fi_clamp_none_transposed,
          (const ImageDescriptor* d, __m128 r, __m128 g, __m128 b, __m128 a, __m128i c)) {
    (void)a;
    store4_planes(run_address(d, c), r, g, b, write_anchor(d));
}

U16_ENTRY(void, write8_2d_fi_clamp_none_transposed,
          (const ImageDescriptor* d, Arg256 r, Arg256 g, Arg256 b, Arg256 a, __m128i c)) {
    (void)a;
    const unsigned char* wcn = write_anchor(d);
    store4_planes(run_address(d, c), low_half(r), low_half(g), low_half(b), wcn);
    store4_planes(run_address(d, c, 4), high_half(r), high_half(g), high_half(b), wcn);
}

}  // namespace u16::U16_NS
