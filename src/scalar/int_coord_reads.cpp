// One-work-item reads at integer coordinates of 2D and 3D images: float, signed and unsigned
// results, address modes none, clamp to border and clamp to edge.
#include <immintrin.h>

#include "common/records.h"
#include "common/simd.h"
#include "common/texel.h"
#include "entry/entry.h"

namespace u16::U16_NS {
namespace {

// Bit k of a lane mask for each lane a read of this dimension uses.
constexpr int used_lanes(int dims) { return (1 << dims) - 1; }

template <Result R, int Dims, unsigned S>
inline PixelVec<R> read_at_int(const ImageDescriptor* d, __m128i c) {
    constexpr Mode mode = Sampler{S}.mode();
    if constexpr (mode == Mode::Border) {
        const __m128i max = max_index_of(d);
        // Negative or above the maximum: the sign bit of (c > M ? -1 : 0) | c.
        const __m128i t = _mm_or_si128(_mm_cmpgt_epi32(c, max), c);
        if (_mm_movemask_ps(_mm_castsi128_ps(t)) & used_lanes(Dims)) return border_pixel<R>();
    } else if constexpr (mode == Mode::Edge) {
        const __m128i max = max_index_of(d);
        c = max_epi32(min_epi32(c, max), _mm_setzero_si128());
    }
    const int32_t x = lane_i32<0>(c), y = lane_i32<1>(c);
    uintptr_t address;
    if constexpr (Dims == 3) {
        address = texel_address(d, x, y, lane_i32<2>(c));
    } else {
        address = texel_address(d, x, y);
    }
    return to_pixel<R>(load_texel(address), d);
}

}  // namespace

U16_ENTRIES(U16_INT_COORD_MODES, read_2d_fi, _transposed, __m128, (const ImageDescriptor* d, __m128i c),
            read_at_int<Result::Float, 2, kSampler>(d, c))
U16_ENTRIES(U16_INT_COORD_MODES, read_3d_fi, _transposed, __m128, (const ImageDescriptor* d, __m128i c),
            read_at_int<Result::Float, 3, kSampler>(d, c))
U16_ENTRIES(U16_INT_COORD_MODES, read_2d_ii, _transposed, __m128i, (const ImageDescriptor* d, __m128i c),
            read_at_int<Result::Signed, 2, kSampler>(d, c))
U16_ENTRIES(U16_INT_COORD_MODES, read_3d_ii, _transposed, __m128i, (const ImageDescriptor* d, __m128i c),
            read_at_int<Result::Signed, 3, kSampler>(d, c))
U16_ENTRIES(U16_INT_COORD_MODES, read_2d_ui, _transposed, __m128i, (const ImageDescriptor* d, __m128i c),
            read_at_int<Result::Unsigned, 2, kSampler>(d, c))
U16_ENTRIES(U16_INT_COORD_MODES, read_3d_ui, _transposed, __m128i, (const ImageDescriptor* d, __m128i c),
            read_at_int<Result::Unsigned, 3, kSampler>(d, c))

}  // namespace u16::U16_NS
