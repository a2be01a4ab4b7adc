// The whole-pixel layout of the span reads (plain table): group g is pixels 4g .. 4g + 3, the 64
// bytes at out + 16 g, written with aligned 16-byte stores. What the paths leave to a layout (the
// hooks of SpanLayout, layout.h): how a group is stored, the run fills, the stores of a row of
// texel runs and the interiors of the whole-texel paths.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "common/records.h"
#include "common/simd.h"
#include "fetch/frame.h"
#include "span/layout.h"
#include "span/pixel_rows.h"
#include "span/walk.h"

namespace u16::U16_NS::span {

struct WholePixels {
    static constexpr bool kTransposed = false;
    // The nearest row run forms x as every other path does.
    static constexpr RowX kNearestRowX = RowX::Carried;

    float* out;

    U16_INLINE void store(uint64_t g, const Quad& q) const {
        float* p = out + 16 * g;
        _mm_store_ps(p, q.v0);
        _mm_store_ps(p + 4, q.v1);
        _mm_store_ps(p + 8, q.v2);
        _mm_store_ps(p + 12, q.v3);
    }
    // One pixel in every element of groups [g0, g1). The value passes through an empty asm so
    // that a run of zeros stays stores and never turns into a library call.
    U16_INLINE void fill(uint64_t g0, uint64_t g1, __m128 pixel) const {
        asm("" : "+x"(pixel));
        for (uint64_t g = g0; g < g1; ++g) store(g, {pixel, pixel, pixel, pixel});
    }
    U16_INLINE void zero(uint64_t g0, uint64_t g1) const { fill(g0, g1, _mm_setzero_ps()); }
    // A span wholly on the border colour.
    U16_INLINE void fill_border(uint64_t groups) const { zero(0, groups); }

    // n groups of consecutive texels from a on (group k: the 24 bytes at a + 24 k), from group g
    // on: two groups per iteration, two pixels per conversion where the copy has 256-bit values.
    U16_INLINE void store_runs(const ImageDescriptor* d, uint64_t g, uintptr_t a, uint64_t n) const {
        const Pair scale = pair_set1(_mm_cvtss_f32(slot_ps(read_anchor(d), rc::kReadScale)));
        const uint64_t end = g + n;
        for (; g + 2 <= end; g += 2, a += 48) {
            store_run4(out + 16 * g, a, scale);
            store_run4(out + 16 * (g + 1), a + 24, scale);
        }
        if (g < end) store_run4(out + 16 * g, a, scale);
    }

    // A row run's interior ends where its plan ends it: the loops here never write past it.
    template <Mode, class Column>
    static U16_INLINE bool writes_past_interior(const RowPair&, bool, int32_t, uint64_t, uint64_t, uint64_t, int64_t,
                                                const Column&) {
        return false;
    }

    // The interior of a whole-texel path in the form F. Steps of +-1 blended on two rows
    // inside the image take both rows' x blends at once.
    template <InteriorForm F, Mode>
    U16_INLINE void interior(const ImageDescriptor* d, const Interior& in) const {
        if constexpr (F == InteriorForm::Slide || F == InteriorForm::SlideLeftward) {
            if (in.rows.two && in.rows.in0 && in.rows.in1) {
                return slide_two_rows<F == InteriorForm::SlideLeftward>(d, out, in.g0, in.g1, in.p, in.wx, in.wy);
            }
        }
        interior_loop<F>(d, out, in.g0, in.g1, in.p, in.stride, _mm_set1_ps(in.wx), _mm_set1_ps(in.wy), in.rows);
    }
};
static_assert(SpanLayout<WholePixels>);

}  // namespace u16::U16_NS::span
