// The unnormalised linear span reads, clamp to edge and clamp to border, both layouts: their
// paths, on the case the shared entry (gates.h) chooses.
//
// A span wholly outside (clamp to border) is the border; a zero step is one sample replicated;
// whole-texel steps with constant weights run along a row (edge runs, crossing groups, interior)
// or along a slope (head, interior, tail); a fractional x step on a fixed row pair blends each
// lane with its own x weight; everything else is the general path, the four-lane read's gather
// arithmetic at each group's own coordinate. Every group a fast path leaves is computed by the
// four-lane core of the same setting and copy, inline. L is the layout, a SpanLayout (layout.h).
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "common/coord.h"
#include "common/records.h"
#include "common/simd.h"
#include "core/linear_2d.h"
#include "fetch/frame.h"
#include "fetch/gather.h"
#include "span/gates.h"
#include "span/layout.h"
#include "span/sampling.h"
#include "span/walk.h"

namespace u16::U16_NS::span {

// The one-pixel read of the setting at c (lanes 0 and 1).
template <Sampler S>
U16_INLINE __m128 one_pixel(const ImageDescriptor* d, __m128 c) {
    return core::read_linear_2d<S>(d, c);
}

// ---- the general path ----
// The extents of both axes, read once per span.
struct Extents {
    __m128 nx, ny;
    __m128i mx, my;
    U16_INLINE explicit Extents(const ImageDescriptor* d) {
        const __m128 size = size_of(d);
        const __m128i max = max_index_of(d);
        nx = broadcast<0>(size), ny = broadcast<1>(size);
        mx = broadcast<0>(max), my = broadcast<1>(max);
    }
};
// Both axes' indices and weights of one group, before any texel is read.
struct GroupAxes {
    LinearAxes ax, ay;
};
template <Sampler S>
U16_INLINE GroupAxes group_axes(const Extents& e, __m128 x, __m128 y) {
    return {linear_axes<S>(x, e.nx, e.mx), linear_axes<S>(y, e.ny, e.my)};
}
// The bilinear gather of the four-lane read, without its row fast paths: every texel scaled
// before the blends. Masked: lanes whose texels lie outside are not read.
template <bool Masked, bool Transposed>
U16_INLINE Quad gather_group(const Frame<Transposed>& f, const LinearAxes& ax, const LinearAxes& ay) {
    return deliver<Transposed>(gather_bilinear<Masked>(f, ax, ay));
}
// Lanes whose two columns or two rows all lie outside (clamp to border).
U16_INLINE LaneMask wholly_outside(const GroupAxes& a) {
    return {(a.ax.out0 & a.ax.out1) | (a.ay.out0 & a.ay.out1)};
}
U16_INLINE LaneMask touching_outside(const GroupAxes& a) {
    return {a.ax.out0 | a.ax.out1 | a.ay.out0 | a.ay.out1};
}

// Every group by the gather at its own coordinate. Clamp to border stores leading groups that lie
// wholly outside as the border without reading, and once the line has been inside, every group
// from the first one wholly outside on: a line that has left the image does not come back.
template <Sampler S, SpanLayout L>
U16_INLINE void general_path(const Request& q, const LinearEntry& e, const L& out) {
    const Line line(e.o, q.step);
    IndexVector idx(q.d, q.start);
    const Extents ext(q.d);
    // Formed once: the stores may alias the descriptor as far as the compiler knows.
    const Frame<L::kTransposed> f(q.d);
    bool leading = true, seenInside = false;
    // The coordinate stage of the next group runs before this group's gather, so that its
    // indices are ready when the gather's loads are: one group's work alone fills the core's
    // reorder window.
    GroupAxes next = group_axes<S>(ext, line.x(idx.i), line.y(idx.i));
    for (uint64_t g = 0; g < q.groups; ++g) {
        const GroupAxes a = next;
        idx.advance(q.d);
        if (g + 1 < q.groups) next = group_axes<S>(ext, line.x(idx.i), line.y(idx.i));
        if constexpr (S.mode() == Mode::Border) {
            if (wholly_outside(a).all() && (leading || seenInside)) {
                if (leading) {
                    out.zero(g, g + 1);
                    continue;
                }
                return out.zero(g, q.groups);
            }
            leading = false;
            if (touching_outside(a).any()) {
                out.store(g, gather_group<true>(f, a.ax, a.ay));
                continue;
            }
            seenInside = true;
        }
        out.store(g, gather_group<false>(f, a.ax, a.ay));
    }
}

// ---- the fractional path ----
// dy = 0, the x step not whole, the row pair of the origin inside the image. Groups at the near
// edge and from the far edge on go through the four-lane core; the interior blends each lane with
// its own x weight on the fixed rows. A lane needs the edge unless 0.5 <= x <= last column + 0.5,
// so a NaN or infinite x never reaches the interior's addressing.
template <Sampler S, SpanLayout L>
U16_INLINE void fractional_path(const Request& q, const LinearEntry& e, const L& out) {
    constexpr Mode M = S.mode();
    const ImageDescriptor* d = q.d;
    const unsigned char* consts = read_anchor(d);
    const Line line(e.o, q.step);
    const __m128 y = line.oy;
    const __m128 half = slot_ps(consts, rc::kHalf);
    const __m128 width = _mm_set1_ps(d->size[0]);
    const __m128 lastCol = _mm_cvtepi32_ps(_mm_set1_epi32(d->maxIndex[0]));
    const bool leftward = lane_f<0>(q.step) < 0.0f;
    IndexVector idx(d, q.start);
    const uint64_t G = q.groups;
    uint64_t g = 0;
    auto x = [&] { return line.x(idx.i); };
    auto next = [&] { ++g; idx.advance(d); };
    auto needs_edge = [&](__m128 v) {
        return mask_of(_mm_or_ps(_mm_cmpnge_ps(v, half), _mm_cmpnle_ps(_mm_sub_ps(v, half), lastCol))).any();
    };
    // Lanes whose two texels both lie left of column 0, or both right of the last column.
    auto beyond_left = [&](__m128 v) { return mask_of(_mm_cmple_ps(v, _mm_xor_ps(half, sign_bits()))); };
    auto beyond_right = [&](__m128 v) { return mask_of(_mm_cmple_ps(width, _mm_sub_ps(v, half))); };

    if constexpr (M == Mode::Border) {
        while (g < G && (leftward ? beyond_right(x()) : beyond_left(x())).all()) {
            out.zero(g, g + 1);
            next();
        }
    }
    while (g < G && needs_edge(x())) {
        out.store(g, four_lane<S, L>(d, x(), y));
        next();
    }
    if (g < G) {
        LinearAxes ay{};
        ay.i0 = _mm_set1_epi32(e.i0y);
        ay.i1 = _mm_set1_epi32(e.i1y);
        ay.w = _mm_set1_ps(e.wy);
        ay.exact = e.exactY ? 0xF : 0;
        const __m128i m = _mm_set1_epi32(d->maxIndex[0]);
        const Frame<L::kTransposed> f(d);
        do {
            // Inside the image the clamp-to-edge stage clamps nothing: the border stage serves both.
            const LinearAxes ax = linear_axes<kLinearBorder>(x(), width, m);
            out.store(g, gather_group<false>(f, ax, ay));
            next();
        } while (g < G && !needs_edge(x()));
    }
    for (; g < G; next()) {
        if constexpr (M == Mode::Border) {
            const __m128 v = x();
            if (LaneMask{beyond_left(v).bits | beyond_right(v).bits}.all()) return out.zero(g, G);
        }
        out.store(g, four_lane<S, L>(d, x(), y));
    }
}

// ---- whole-texel steps ----
// Groups [g0, g1) of a whole-texel path through the four-lane core, indices formed afresh from
// the integers: the crossing groups of a row run, the head and tail of a diagonal.
template <Sampler S, SpanLayout L>
U16_INLINE void crossing_groups(const Request& q, const LinearEntry& e, const L& out, uint64_t g0, uint64_t g1,
                                bool alongRow) {
    if (g0 >= g1) return;
    const Line line(e.o, q.step);
    for (uint64_t g = g0; g < g1; ++g) {
        const __m128 i = fresh_index(q.d, q.start, g);
        const __m128 y = alongRow ? line.oy : line.y(i);
        out.store(g, four_lane<S, L>(q.d, line.x(i), y));
    }
}

// The interior in the form of its step: a run of texels where lanes are adjacent texel
// centres, each texel by itself at other strides, the sliding blends for steps of +-1 blended,
// and the pair blended on stored values for other strides.
template <Sampler S, SpanLayout L>
U16_INLINE void row_interior(const ImageDescriptor* d, const L& out, const Interior& in, int32_t dx, bool blendX) {
    constexpr Mode M = S.mode();
    if (!blendX) {
        // One row of texel centres is the row's texels as they stand.
        if (dx == 1 && !in.rows.two && in.rows.in0) return out.store_runs(d, in.g0, in.p, in.g1 - in.g0);
        if (dx == 1) return out.template interior<InteriorForm::Run, M>(d, in);
        if (dx == -1) return out.template interior<InteriorForm::RunLeftward, M>(d, in);
        return out.template interior<InteriorForm::Texel, M>(d, in);
    }
    if (dx == 1) return out.template interior<InteriorForm::Slide, M>(d, in);
    if (dx == -1) return out.template interior<InteriorForm::SlideLeftward, M>(d, in);
    out.template interior<InteriorForm::Pair, M>(d, in);
}

// Integer steps along a row: edge runs (the one-pixel read at the run's first element for clamp
// to edge, the border for clamp to border), at most one crossing group per edge through the
// four-lane core, and the interior on the fixed row pair with the origin's weights.
template <Sampler S, SpanLayout L>
U16_INLINE void row_run(const Request& q, const LinearEntry& e, const L& out) {
    constexpr Mode M = S.mode();
    const ImageDescriptor* d = q.d;
    const uint64_t G = q.groups;
    const int64_t width = int64_t{d->maxIndex[0]} + 1;
    const int32_t maxY = d->maxIndex[1];
    const int64_t c0 = first_index(e.i0x, e.dx, q.start);
    const RowRunPlan plan = plan_row_run(c0, e.dx, e.exactX ? 0 : 1, width, G);
    auto column = [&](uint64_t g) { return c0 + int64_t{e.dx} * static_cast<int64_t>(4 * g); };

    // The edge run's value: the one-pixel read at its first element, o_x + dx x float(start + 4g)
    // on the row of o_y.
    auto edge_run = [&](uint64_t g0, uint64_t g1) {
        if (g0 >= g1) return;
        if constexpr (M == Mode::Border) {
            out.zero(g0, g1);
        } else {
            const __m128 x = _mm_add_ps(e.o, _mm_mul_ps(q.step, fresh_index(d, q.start, g0)));
            out.fill(g0, g1, one_pixel<S>(d, _mm_move_ss(e.o, x)));
        }
    };
    edge_run(0, plan.nearEnd);
    crossing_groups<S>(q, e, out, plan.nearEnd, plan.interiorBegin, true);

    uint64_t end = plan.interiorEnd, far = plan.farBegin;
    if (plan.interiorBegin < plan.interiorEnd) {
        // The row pair: clamp to edge clamps the first row into the image and blends a second
        // only inside it; under clamp to border a row outside adds zeros.
        int32_t top;
        RowPair rows;
        if constexpr (M == Mode::Border) {
            top = e.i0y;
            rows = {!e.exactY, e.i0y >= 0 && e.i0y <= maxY, e.i1y >= 0 && e.i1y <= maxY};
        } else {
            top = e.i0y < 0 ? 0 : (e.i0y >= maxY ? maxY : e.i0y);
            rows = {!e.exactY && e.i0y >= 0 && e.i0y < maxY, true, true};
        }
        // The layout may carry the interior one group further (writes_past_interior); the far
        // crossing group and edge run then start after it.
        if (L::template writes_past_interior<M>(rows, e.exactX, e.dx, plan.interiorBegin, end, G, width, column)) {
            far = ++end;
        }
        Interior in;
        in.g0 = plan.interiorBegin;
        in.g1 = end;
        in.column = column(plan.interiorBegin);
        in.p = data_of(d) + static_cast<uintptr_t>(int64_t{top} * d->rowPitch + kBytesPerTexel * in.column);
        in.stride = kBytesPerTexel * int64_t{e.dx};
        in.rows = rows;
        in.wx = e.wx;
        in.wy = e.wy;
        row_interior<S>(d, out, in, e.dx, !e.exactX);
    }

    crossing_groups<S>(q, e, out, end, far, true);
    edge_run(far, G);
}

// Integer steps with dy != 0 (a vertical span included): head and tail groups through the
// four-lane core, the interior from texels at a fixed stride with the origin's weights; clamp to
// border stores the groups before the line reaches the image and after it has left as the border.
template <Sampler S, SpanLayout L>
U16_INLINE void diagonal(const Request& q, const LinearEntry& e, const L& out) {
    constexpr Mode M = S.mode();
    const ImageDescriptor* d = q.d;
    DiagonalAxes ax;
    ax.a0 = first_index(e.i0x, e.dx, q.start);
    ax.dx = e.dx;
    ax.ex = e.exactX ? 0 : 1;
    ax.width = int64_t{d->maxIndex[0]} + 1;
    ax.r0 = first_index(e.i0y, e.dy, q.start);
    ax.dy = e.dy;
    ax.ey = e.exactY ? 0 : 1;
    ax.height = int64_t{d->maxIndex[1]} + 1;
    const DiagonalPlan plan = plan_diagonal<M>(ax, q.groups);

    out.zero(0, plan.zeroEnd);
    crossing_groups<S>(q, e, out, plan.zeroEnd, plan.interiorBegin, false);
    if (plan.interiorBegin < plan.interiorEnd) {
        const int64_t n = static_cast<int64_t>(4 * plan.interiorBegin);
        Interior in;
        in.g0 = plan.interiorBegin;
        in.g1 = plan.interiorEnd;
        in.column = ax.a0 + ax.dx * n;
        in.p = data_of(d) + static_cast<uintptr_t>((ax.r0 + ax.dy * n) * d->rowPitch + kBytesPerTexel * in.column);
        in.stride = int64_t{e.dy} * d->rowPitch + kBytesPerTexel * int64_t{e.dx};
        in.rows = {!e.exactY, true, true};
        in.wx = e.wx;
        in.wy = e.wy;
        if (e.exactX) out.template interior<InteriorForm::Texel, M>(d, in);
        else out.template interior<InteriorForm::Pair, M>(d, in);
    }
    crossing_groups<S>(q, e, out, plan.interiorEnd, plan.tailEnd, false);
    out.zero(plan.tailEnd, q.groups);
}

template <Sampler S, SpanLayout L>
U16_INLINE void linear_span(const Request& q, const L& out) {
    static_assert(S.index == kLinearBorder.index || S.index == kLinearEdge.index);
    const LinearEntry e = linear_entry<S.mode()>(q);
    switch (e.route) {
        case LinearCase::Outside: return out.zero(0, q.groups);
        // Both steps zero: one sample for the whole span, by the one-pixel read of the setting
        // (its x blend runs on the stored values and scales afterwards).
        case LinearCase::Single: return out.fill(0, q.groups, one_pixel<S>(q.d, e.o));
        case LinearCase::Fractional: return fractional_path<S>(q, e, out);
        case LinearCase::RowRun: return row_run<S>(q, e, out);
        case LinearCase::Diagonal: return diagonal<S>(q, e, out);
        case LinearCase::General: break;
    }
    general_path<S>(q, e, out);
}

}  // namespace u16::U16_NS::span
