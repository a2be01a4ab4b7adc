// The eight-lane 2D float reads: blocks 770 (whole pixels) and 5897 (channel planes). Each runs
// the four-lane core of its setting twice, lanes 0-3 first, and fills the caller's 128-byte
// record only after both halves are done. x and y arrive as 256-bit values (Arg256: ymm0 and
// ymm1 in the AVX10 copy, in memory in the others); the record is written with aligned 32-byte
// stores in the AVX10 copy and 16-byte stores in the others.
#include <unorm16_rgbx/unorm16_rgbx.h>

#include "common/simd.h"
#include "entry/entry.h"
#include "core/read4_2d.h"

namespace u16::U16_NS::lanes {

// R[8], G[8], B[8], A[8] (each plane's lanes 0-3, then lanes 4-7), or pixels 0..7.
template <bool Transposed>
U16_INLINE void store8(float* out, const Quad& a, const Quad& b) {
    if constexpr (Transposed) {
        store8_ps(out + 0, a.v0, b.v0);
        store8_ps(out + 8, a.v1, b.v1);
        store8_ps(out + 16, a.v2, b.v2);
        store8_ps(out + 24, a.v3, b.v3);
    } else {
        store8_ps(out + 0, a.v0, a.v1);
        store8_ps(out + 8, a.v2, a.v3);
        store8_ps(out + 16, b.v0, b.v1);
        store8_ps(out + 24, b.v2, b.v3);
    }
}

template <unsigned S, bool Transposed>
U16_INLINE float* read8(float* out, const ImageDescriptor* d, const Arg256& x, const Arg256& y) {
    const Quad a = core::read4<Sampler{S}, Transposed>(d, low_half(x), low_half(y));
    const Quad b = core::read4<Sampler{S}, Transposed>(d, high_half(x), high_half(y));
    store8<Transposed>(out, a, b);
    leave_vector_code();
    return out;
}

U16_ENTRIES(U16_FULL_SAMPLERS, read8_2d_ff, , float*,
            (float* out, const ImageDescriptor* d, Arg256 x, Arg256 y), read8<kSampler, false>(out, d, x, y))
U16_ENTRIES(U16_FULL_SAMPLERS, read8_2d_ff, _transposed, float*,
            (float* out, const ImageDescriptor* d, Arg256 x, Arg256 y), read8<kSampler, true>(out, d, x, y))

}  // namespace u16::U16_NS::lanes
