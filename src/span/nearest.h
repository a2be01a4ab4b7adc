// The nearest clamp-to-border span reads, both layouts: the whole-span border, the general path
// (the sampling loop) and the row run.
//
// The row run (dy = 0, dx = 1) samples the row of y0 and never forms y. Its groups, in order: the
// border while every lane lies left of column 0, at most one group straddling column 0 through
// the four-lane core, the interior (one 24-byte run of texels per group, from an address formed
// once), at most one group straddling the last column through the four-lane core, and the border
// after it. The layout names how x is formed (RowX); each form finds the interior's end from its
// own x, and bounds it in integers by the texels left in the row, so no run passes the row's
// end: a span whose float x promised more ends on the general path.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "common/records.h"
#include "common/simd.h"
#include "span/gates.h"
#include "span/layout.h"
#include "span/sampling.h"
#include "span/walk.h"

namespace u16::U16_NS::span {

// Where a row run's interior stopped: at group g, either to finish on the general path or to go
// on with the far edge (the group straddling the last column, where testFar says there can be
// one, then the border).
struct InteriorStop {
    uint64_t g;
    bool general;
    bool testFar;
};

// x carried with the element index, as every other path forms it: x0 + dx x i.
struct CarriedRowX {
    Line line;
    IndexVector idx;
    U16_INLINE explicit CarriedRowX(const Request& q) : line(q.origin, q.step), idx(q.d, q.start) {}
    U16_INLINE __m128 x() const { return line.x(idx.i); }
    U16_INLINE void next(const ImageDescriptor* d) { idx.advance(d); }
    U16_INLINE IndexVector index(const Request&, uint64_t) const { return idx; }

    // The whole span inside the row with every element index exact: one run of texels from
    // element 0's column, what the tests of the groups one by one find. Lane 0 of group 0 and lane
    // 3 of the last group are the extremes, as the carried vector holds them.
    template <SpanLayout L>
    U16_INLINE bool whole_span(const Request& q, const L& out) const {
        const ImageDescriptor* d = q.d;
        const uint64_t G = q.groups;
        const int64_t lastIndex = int64_t{q.start} + static_cast<int64_t>(4 * G) - 1;
        if (!(G < (uint64_t{1} << 22) && q.start > -(1 << 24) && lastIndex < (1 << 24))) return false;
        const __m128 ends = _mm_cvtepi32_ps(_mm_setr_epi32(q.start, static_cast<int32_t>(lastIndex), 0, 0));
        const __m128 x = line.x(ends);
        if (!(lane_f<0>(x) >= 0.0f && lane_f<1>(x) < d->size[0])) return false;
        const int32_t tx = _mm_cvttss_si32(x);
        if (int64_t{tx} + static_cast<int64_t>(4 * G) - 1 > d->maxIndex[0]) return false;
        out.store_runs(d, 0, texel_address(d, tx, _mm_cvttss_si32(broadcast<1>(q.origin))), G);
        return true;
    }

    // While every lane is inside: where every element index is exact, group g's lanes sit at
    // x0 + float(start + 4g + k) and lane 3 is the largest, so the groups that stay below W end
    // where that one float sum reaches W, found once by bisection; further out each group is
    // tested by itself.
    template <SpanLayout L>
    U16_INLINE InteriorStop interior(const Request& q, const L& out, uint64_t g) {
        const ImageDescriptor* d = q.d;
        const uint64_t G = q.groups;
        const __m128 width = _mm_set1_ps(d->size[0]);
        // Every lane inside, left end too: past 2^24 the carried index can stall, so the group
        // after a crossing group may still hold lanes left of column 0.
        const __m128 lanes = x();
        if (!mask_of(_mm_and_ps(_mm_cmpge_ps(lanes, _mm_setzero_ps()), _mm_cmplt_ps(lanes, width))).all()) {
            return {g, false, true};
        }
        const int32_t tx = _mm_cvttss_si32(lanes);
        const int32_t ty = _mm_cvttss_si32(broadcast<1>(q.origin));
        uintptr_t a = texel_address(d, tx, ty);
        int64_t col = tx;
        const int64_t last = d->maxIndex[0];
        uint64_t end = 0;
        // The bisection tests groups up to G - 1, whose last element is start + 4G - 1, the bound
        // whole_span tests; this one asks for a group more. A span between the two takes the
        // group-by-group loop below, which stores the same groups with the same bits (its carried
        // x is exact there too), so the bound is left as it stands.
        const int64_t lastIndex = int64_t{q.start} + static_cast<int64_t>(4 * G) + 3;
        if (G < (uint64_t{1} << 22) && q.start > -(1 << 24) && lastIndex < (1 << 24)) {
            const float x0 = lane_f<0>(q.origin), w = d->size[0];
            auto below = [&](uint64_t h) {
                return x0 + static_cast<float>(q.start + static_cast<int64_t>(4 * h) + 3) < w;
            };
            uint64_t lo = g + 1, hi = G;  // the first group at or past W lies in [lo, hi]
            while (lo < hi) {
                const uint64_t mid = lo + (hi - lo) / 2;
                if (below(mid)) lo = mid + 1;
                else hi = mid;
            }
            end = lo;
        }
        if (end != 0) {
            // Groups [g, stop) pass both bounds, the column bound counted in whole groups.
            const int64_t room = last - col - 3;  // columns left after this group's last
            const uint64_t byColumn = room < 0 ? 0 : static_cast<uint64_t>(room / 4) + 1;
            const uint64_t stop = end - g < byColumn ? end : g + byColumn;
            out.store_runs(d, g, a, stop - g);
            g = stop;
            idx.i = fresh_index(d, q.start, g);  // the counted run does not carry it
            return {g, g < end, true};           // short of end: the column bound failed
        }
        for (;;) {
            if (col + 3 > last) return {g, true, true};
            out.store_runs(d, g, a, 1);
            ++g;
            a += 24;
            col += 4;
            next(d);
            if (g >= G || !mask_of(_mm_cmplt_ps(x(), width)).all()) return {g, false, true};
        }
    }
};

// x0 + float(start + k) at first, then 4.0 added per group.
struct AdditiveRowX {
    __m128 v;
    U16_INLINE explicit AdditiveRowX(const Request& q)
        : v(_mm_add_ps(_mm_set1_ps(lane_f<0>(q.origin)), IndexVector(q.d, q.start).i)) {}
    U16_INLINE __m128 x() const { return v; }
    U16_INLINE void next(const ImageDescriptor*) { v = _mm_add_ps(v, _mm_set1_ps(4.0f)); }
    U16_INLINE IndexVector index(const Request& q, uint64_t g) const {
        return IndexVector(fresh_index(q.d, q.start, g));
    }

    // The interior's length in groups from the float coordinate: (W + 0.5 - min x) / 4,
    // truncated, 0 where that is not above 0.
    U16_INLINE int32_t length(const ImageDescriptor* d) const {
        __m128 m = _mm_min_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
        m = _mm_min_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 0, 3, 2)));
        const float len = ((d->size[0] + 0.5f) - _mm_cvtss_f32(m)) * 0.25f;
        const int32_t n = _mm_cvttss_si32(_mm_set_ss(len));
        return static_cast<float>(n) > 0.0f ? n : 0;
    }
    // The whole groups of texels the row still holds from column ix on.
    static U16_INLINE int64_t room(const ImageDescriptor* d, int32_t ix) {
        const int64_t width = int64_t{d->maxIndex[0]} + 1;
        return ix >= 0 && ix <= width ? (width - ix) / 4 : 0;
    }

    // The whole span inside the row: the interior's tests below for group 0, when they find that
    // it covers every group.
    template <SpanLayout L>
    U16_INLINE bool whole_span(const Request& q, const L& out) const {
        const ImageDescriptor* d = q.d;
        const int64_t G = static_cast<int64_t>(q.groups);
        if (q.groups >= (uint64_t{1} << 31) || !mask_of(_mm_cmpge_ps(v, _mm_setzero_ps())).all()) return false;
        const int32_t ix = _mm_cvttss_si32(v);
        if (G > length(d) || G > room(d, ix)) return false;
        out.store_runs(d, 0, texel_address(d, ix, _mm_cvttss_si32(broadcast<1>(q.origin))), q.groups);
        return true;
    }

    // The interior decided once: length() groups, at most those left and those the row holds;
    // x of the group after it is x + 4.0 x length.
    template <SpanLayout L>
    U16_INLINE InteriorStop interior(const Request& q, const L& out, uint64_t g) {
        const ImageDescriptor* d = q.d;
        const uint64_t G = q.groups;
        int32_t n = length(d);
        int64_t remaining = static_cast<int32_t>(static_cast<uint32_t>(G) - static_cast<uint32_t>(g));
        if (remaining < 0) remaining = 0;
        const int32_t ix = _mm_cvttss_si32(v);
        bool far = false;
        if (remaining > n) {
            v = _mm_add_ps(v, _mm_set1_ps(static_cast<float>(n) * 4.0f));
            far = true;
        } else {
            n = static_cast<int32_t>(remaining);
        }
        const int64_t fits = room(d, ix);
        const bool cut = n > fits;
        if (cut) n = static_cast<int32_t>(fits);
        if (n > 0) {
            out.store_runs(d, g, texel_address(d, ix, _mm_cvttss_si32(broadcast<1>(q.origin))), static_cast<uint64_t>(n));
            g += static_cast<uint64_t>(n);
        }
        return {g, cut, far};
    }
};

template <RowX X>
using RowXOf = std::conditional_t<X == RowX::Carried, CarriedRowX, AdditiveRowX>;

template <Sampler S, SpanLayout L>
U16_INLINE void nearest_row_run(const Request& q, const L& out) {
    const ImageDescriptor* d = q.d;
    const uint64_t G = q.groups;
    const __m128 y = broadcast<1>(q.origin);
    const __m128 zero = _mm_setzero_ps();
    RowXOf<L::kNearestRowX> xs(q);
    if (xs.whole_span(q, out)) return;
    uint64_t g = 0;
    // A NaN lane is not >= 0: a group of them is the border too.
    while (g < G && mask_of(_mm_cmpge_ps(xs.x(), zero)).none()) {
        out.zero(g, g + 1);
        xs.next(d);
        ++g;
    }
    if (g < G && !mask_of(_mm_cmpge_ps(xs.x(), zero)).all()) {
        out.store(g, four_lane<S, L>(d, xs.x(), y));
        xs.next(d);
        ++g;
    }
    if (g >= G) return;
    const InteriorStop stop = xs.interior(q, out, g);
    g = stop.g;
    if (stop.general) return sampling_loop<S>(q, out, g, xs.index(q, g));
    if (stop.testFar && g < G && mask_of(_mm_cmplt_ps(xs.x(), _mm_set1_ps(d->size[0]))).any()) {
        out.store(g, four_lane<S, L>(d, xs.x(), y));
        ++g;
    }
    out.zero(g, G);
}

// The normalised member's pixels lie one image width apart, so its row scheme never reads an
// interior and gives what the general path gives.
template <Sampler S, SpanLayout L>
U16_INLINE void nearest_span(const Request& q, const L& out) {
    const NearestRoute route = nearest_route(q);
    if (route == NearestRoute::Border) return out.fill_border(q.groups);
    if (route == NearestRoute::RowRun && !S.normalized()) return nearest_row_run<S>(q, out);
    sampling_loop<S>(q, out, 0, IndexVector(q.d, q.start));
}

}  // namespace u16::U16_NS::span
