// The frame every span read shares, whatever layout it writes: the request, the groups of four
// elements, the element indices and coordinates, and the walks that cut a span into runs of whole
// groups for the fast paths (edge runs, crossing groups, interior). Nothing here stores output:
// each layout turns a plan into stores of its own.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "common/copy.h"
#include "common/records.h"
#include "common/simd.h"

namespace u16::U16_NS::span {

// The arguments of a span read. Only lanes 0 and 1 of origin and step take part.
struct Request {
    const ImageDescriptor* d;
    __m128 origin;    // x0, y0
    __m128 step;      // dx, dy
    int32_t start;    // index of element 0
    uint64_t count;   // elements asked for
    uint64_t groups;  // whole groups written: (count + 3) >> 2, unsigned 64-bit
};

U16_INLINE Request make_request(const ImageDescriptor* d, __m128 origin, __m128 step,
                                     int32_t start, uint64_t count) {
    return {d, origin, step, start, count, (count + 3) >> 2};
}

template <int Lane>
U16_INLINE float lane_f(__m128 v) {
    return _mm_cvtss_f32(broadcast<Lane>(v));
}

// The element indices of the current group as floats: float(start + k) at first (32-bit wrapping
// sums, one conversion), then 4.0 added per group. Carried, never formed again: from 2^24 on the
// carried sum is what the elements are sampled at.
struct IndexVector {
    __m128 i;
    U16_INLINE IndexVector(const ImageDescriptor* d, int32_t start)
        : i(_mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(start), slot_si(read_anchor(d), rc::kLaneIndex)))) {}
    U16_INLINE explicit IndexVector(__m128 indices) : i(indices) {}
    U16_INLINE void advance(const ImageDescriptor* d) {
        i = _mm_add_ps(i, slot_ps(read_anchor(d), rc::kFour));
    }
};

// The indices of group g formed afresh from the integers: float(start + 4g + k).
U16_INLINE __m128 fresh_index(const ImageDescriptor* d, int32_t start, uint64_t g) {
    const uint32_t first = static_cast<uint32_t>(start) + static_cast<uint32_t>(g) * 4u;
    return _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(first)),
                                         slot_si(read_anchor(d), rc::kLaneIndex)));
}

// A line: origin and step spread over four lanes; the coordinate of index I is o + (s x I),
// the product rounded before the sum (never fused).
struct Line {
    __m128 ox, oy, dx, dy;
    U16_INLINE Line(__m128 o, __m128 s)
        : ox(broadcast<0>(o)), oy(broadcast<1>(o)), dx(broadcast<0>(s)), dy(broadcast<1>(s)) {}
    U16_INLINE __m128 x(__m128 i) const { return _mm_add_ps(ox, _mm_mul_ps(dx, i)); }
    U16_INLINE __m128 y(__m128 i) const { return _mm_add_ps(oy, _mm_mul_ps(dy, i)); }
};

// ---------------------------------------------------------------------------------------------
// Walks of the whole-texel paths. Columns and rows are those of the integer step arithmetic:
// element n uses index i0 + d x (start + n) and, off a texel centre, the index after it. The
// entry range check (gates.h) has made every such index of the span a 32-bit value; the walks
// form them in 64 bits all the same.

// The groups of a span along a row, in order: a near edge run [0, nearEnd), at most one near
// crossing group [nearEnd, interiorBegin), the interior [interiorBegin, interiorEnd), at most
// one far crossing group [interiorEnd, farBegin), and a far edge run [farBegin, groups).
struct RowRunPlan {
    uint64_t nearEnd, interiorBegin, interiorEnd, farBegin;
};

// c0: first column of element 0; d: the step (not 0); e: 1 where the samples blend two columns.
U16_INLINE RowRunPlan plan_row_run(int64_t c0, int64_t d, int64_t e, int64_t width, uint64_t groups) {
    auto col = [&](uint64_t g, int k) { return c0 + d * static_cast<int64_t>(4 * g + static_cast<uint64_t>(k)); };
    RowRunPlan p{};
    // The common case in one test: every lane of every group inside (the columns are monotonic).
    if (groups != 0 && (d > 0 ? col(0, 0) >= 0 && col(groups - 1, 3) + e < width
                              : col(0, 0) + e < width && col(groups - 1, 3) >= 0)) {
        return {0, 0, groups, groups};
    }
    uint64_t g = 0;
    if (d > 0) {
        while (g < groups && col(g, 3) + e < 0) ++g;         // wholly left of column 0
        p.nearEnd = g;
        if (g < groups && col(g, 0) < 0) ++g;                // straddles column 0
        p.interiorBegin = g;
        while (g < groups && col(g, 3) + e < width) ++g;     // every column inside
        p.interiorEnd = g;
        if (g < groups && col(g, 0) < width) ++g;            // straddles the last column
    } else {
        while (g < groups && col(g, 3) >= width) ++g;
        p.nearEnd = g;
        if (g < groups && col(g, 0) + e >= width) ++g;
        p.interiorBegin = g;
        while (g < groups && col(g, 3) >= 0) ++g;
        p.interiorEnd = g;
        if (g < groups && col(g, 0) + e >= 0) ++g;
    }
    p.farBegin = g;
    return p;
}

// The groups of a whole-texel span with dy != 0, in order: zeros [0, zeroEnd) (clamp to border
// only), four-lane head groups [zeroEnd, interiorBegin), the interior [interiorBegin,
// interiorEnd), four-lane tail groups [interiorEnd, tailEnd), zeros [tailEnd, groups) (clamp to
// border only; clamp to edge has tailEnd = groups).
struct DiagonalPlan {
    uint64_t zeroEnd, interiorBegin, interiorEnd, tailEnd;
};

struct DiagonalAxes {
    int64_t a0, dx, ex, width;   // first column of element 0, step, 1 where x blends
    int64_t r0, dy, ey, height;  // the same for rows
};

// Lane 0 of a group is the element met first, lane 3 the one met last: on an axis with a step of
// 0 or more lane 0 holds the smallest indices, otherwise the largest. The line enters the image
// across the entry edges and leaves across the exit edges; a group is inside when lane 0 is
// inside at the entry edges and lane 3 at the exit edges.
template <Mode M>
U16_INLINE DiagonalPlan plan_diagonal(const DiagonalAxes& q, uint64_t groups) {
    const bool leftward = q.dx < 0, upward = q.dy < 0;
    struct Lane {
        int64_t a, b, r, s;
    };
    auto lane = [&](uint64_t g, int k) {
        const int64_t n = static_cast<int64_t>(4 * g + static_cast<uint64_t>(k));
        const int64_t a = q.a0 + q.dx * n, r = q.r0 + q.dy * n;
        return Lane{a, a + q.ex, r, r + q.ey};
    };
    // Lane 0 inside at the entry edges, lane 3 inside at the exit edges.
    auto entered = [&](const Lane& l) {
        const bool x = leftward ? l.b < q.width : l.a >= 0;
        const bool y = upward ? l.s < q.height : l.r >= 0;
        return x && y;
    };
    auto inside_exit = [&](const Lane& l) {
        const bool x = leftward ? l.a >= 0 : l.b < q.width;
        const bool y = upward ? l.r >= 0 : l.s < q.height;
        return x && y;
    };
    DiagonalPlan p{};
    uint64_t g = 0;
    if constexpr (M == Mode::Border) {
        // Even lane 3 short of the entry edge of y, then of x: every texel of the group outside.
        while (g < groups && (upward ? lane(g, 3).r >= q.height : lane(g, 3).s < 0)) ++g;
        while (g < groups && (leftward ? lane(g, 3).a >= q.width : lane(g, 3).b < 0)) ++g;
    }
    p.zeroEnd = g;
    if (M == Mode::Border && leftward) {
        // Both steps at least one texel: one group reaches past the entry edges.
        if (g < groups && !entered(lane(g, 0))) ++g;
    } else {
        while (g < groups && !entered(lane(g, 0))) ++g;
    }
    p.interiorBegin = g;
    while (g < groups && inside_exit(lane(g, 3))) ++g;
    p.interiorEnd = g;
    if constexpr (M == Mode::Border) {
        // Gone: even lane 0 beyond the exit edges of both axes.
        auto gone = [&](const Lane& l) {
            const bool x = leftward ? l.b < 0 : l.a >= q.width;
            const bool y = upward ? l.s < 0 : l.r >= q.height;
            return x && y;
        };
        if (leftward) {
            if (g < groups && !gone(lane(g, 0))) ++g;
        } else {
            while (g < groups && !gone(lane(g, 0))) ++g;
        }
        p.tailEnd = g;
    } else {
        p.tailEnd = groups;
    }
    return p;
}

// ---------------------------------------------------------------------------------------------
// What a path hands the layout for the interior of a whole-texel span: groups [g0, g1) whose
// lanes sit a fixed stride apart and blend with the same weights. Both layouts compute the same
// bits; how they load, sort and store the texels is theirs.

// The form of an interior: how the lanes of its groups take their row values.
enum class InteriorForm {
    Run,            // texel centres, step +1: one 24-byte run
    RunLeftward,    // texel centres, step -1: the same run, lanes in reverse
    Texel,          // texel centres, any other stride: each texel by itself
    Slide,          // step +1, blended: texels scaled first, each block's neighbour carried on
    SlideLeftward,  // step -1, blended likewise
    Pair,           // any other stride, blended: each lane's pair on the stored values, then scaled
};

// The rows a group blends: a second row one pitch below the first, or none; under clamp to
// border a row outside the image adds zeros.
struct RowPair {
    bool two, in0, in1;
};

struct Interior {
    uint64_t g0, g1;
    uintptr_t p;     // lane 0's first texel in group g0, on the first row
    int64_t stride;  // bytes from lane to lane (four of those from group to group)
    int64_t column;  // lane 0's first column in group g0 (row runs)
    RowPair rows;
    float wx, wy;    // weights of the second texel of each axis
};

// The two ways the nearest row run forms x: from the carried element index, as every other
// path does, or from x0 + index at first and then by adding 4.0 per group.
enum class RowX { Carried, Additive };

}  // namespace u16::U16_NS::span
