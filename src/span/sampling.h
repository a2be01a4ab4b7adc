// The four-lane core in a span read: the group read every path falls back on, and the sampling
// loop, which walks every group through it (the whole span of the settings without paths of
// their own, and the general path of the nearest ones). Written once for both layouts: L is the
// layout, a SpanLayout (layout.h).
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "common/records.h"
#include "core/read4_2d.h"
#include "span/layout.h"
#include "span/walk.h"

namespace u16::U16_NS::span {

// The four-lane read of setting S at (x, y), delivered in the layout's orientation.
template <Sampler S, SpanLayout L>
U16_INLINE Quad four_lane(const ImageDescriptor* d, __m128 x, __m128 y) {
    return core::read4<S, L::kTransposed>(d, x, y);
}

// Every group from g on through the four-lane core, at the carried indices.
template <Sampler S, SpanLayout L>
U16_INLINE void sampling_loop(const Request& q, const L& out, uint64_t g, IndexVector idx) {
    const Line line(q.origin, q.step);
    for (; g < q.groups; ++g) {
        out.store(g, four_lane<S, L>(q.d, line.x(idx.i), line.y(idx.i)));
        idx.advance(q.d);
    }
}

}  // namespace u16::U16_NS::span
