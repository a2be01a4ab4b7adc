// The frame of a multi-lane read: what every fetch needs besides the indices, and the planes and
// quads that fetches deliver.
//
// Multi-lane reads work on channel planes internally (R, G, B, A of the four lanes); the plain
// layout is the transpose of those planes at the very end. A plane lane and the matching pixel
// channel go through the same float operations in the same order, so both layouts hold the same
// bits.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "common/coord.h"
#include "common/records.h"
#include "common/simd.h"

namespace u16::U16_NS {

// Four vectors: pixels 0..3 (plain layout) or the planes R, G, B, A (channel planes).
struct Quad {
    __m128 v0, v1, v2, v3;
};

struct Planes {
    __m128 r, g, b, a;
};

U16_INLINE Planes lerp_planes(const Planes& a, const Planes& b, __m128 w) {
    return {lerp(a.r, b.r, w), lerp(a.g, b.g, w), lerp(a.b, b.b, w), lerp(a.a, b.a, w)};
}

// The planes of four lanes as the routine delivers them: as they are (channel planes) or
// transposed into pixels 0..3 (plain layout).
template <bool Transposed>
U16_INLINE Quad deliver(Planes p) {
    if constexpr (!Transposed) _MM_TRANSPOSE4_PS(p.r, p.g, p.b, p.a);
    return {p.r, p.g, p.b, p.a};
}

// Everything a fetch needs besides the indices. The plain routines read neither the alpha plane
// slot nor the word mask slot of the read constants; they carry their own copies of both values.
template <bool Transposed>
struct Frame {
    uintptr_t data;
    int64_t pitch;
    const unsigned char* consts;
    __m128 scale;

    U16_INLINE explicit Frame(const ImageDescriptor* d)
        : data(data_of(d)), pitch(d->rowPitch), consts(read_anchor(d)),
          scale(slot_ps(consts, rc::kReadScale)) {}

    U16_INLINE __m128 alpha_plane() const {
        if constexpr (Transposed) return slot_ps(consts, rc::kOne);
        else return _mm_set1_ps(1.0f);
    }
    U16_INLINE __m128i high_word_mask() const {
        if constexpr (Transposed) return slot_si(consts, rc::kHighWordMask);
        else return _mm_set1_epi32(static_cast<int>(0xFFFF0000u));
    }
    // Texel (x, y) of the frame's plane.
    U16_INLINE uintptr_t texel(int32_t x, int32_t y) const { return texel_address(data, pitch, x, y); }
};

}  // namespace u16::U16_NS
