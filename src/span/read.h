// The span read of one setting into one layout: count pixels sampled along a line, written in
// groups of four. Nearest clamp to border and the unnormalised linear clamp-to-edge and
// clamp-to-border settings have paths of their own; every other setting walks the line through
// its four-lane core. A count of 0 reads and writes nothing. No routine calls anything, and the
// AVX10 copy clears the upper halves before it returns.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "common/records.h"
#include "common/simd.h"
#include "span/layout.h"
#include "span/linear.h"
#include "span/nearest.h"
#include "span/sampling.h"
#include "span/walk.h"

namespace u16::U16_NS::span {

template <Sampler S, SpanLayout L>
U16_INLINE int span_read(const ImageDescriptor* d, __m128 origin, __m128 step, int32_t start, uint64_t count,
                         const L& out) {
    const Request q = make_request(d, origin, step, start, count);
    if (q.groups != 0) {
        if constexpr (!S.linear() && S.mode() == Mode::Border) {
            nearest_span<S>(q, out);
        } else if constexpr (S.index == kLinearBorder.index || S.index == kLinearEdge.index) {
            linear_span<S>(q, out);
        } else {
            sampling_loop<S>(q, out, 0, IndexVector(d, start));
        }
    }
    leave_vector_code();
    return 0;
}

}  // namespace u16::U16_NS::span
