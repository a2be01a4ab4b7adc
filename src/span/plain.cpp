// The span reads of the plain table (block 513): count pixels sampled along a line, stored as
// whole float pixels in groups of four. Twelve settings walk the line through the four-lane read
// of their setting; nearest clamp to border adds the row run; unnormalised linear clamp to edge
// and clamp to border add the whole-texel paths (row runs, diagonal steps), the fractional row
// path and the single sample. Every group a fast path leaves is computed by the four-lane core of
// the same setting and copy, inline.
//
// The interiors of the whole-texel paths blend both rows of a group in registers and store each
// pixel once: the output buffer is never read back.
#include <immintrin.h>

#include <cstdint>

#include "common/coord.h"
#include "common/records.h"
#include "common/simd.h"
#include "common/texel.h"
#include "entry/entry.h"
#include "fetch/frame.h"
#include "fetch/gather.h"
#include "lanes/read4_2d.h"
#include "scalar/linear_2d.h"
#include "span/gates.h"
#include "span/plain_rows.h"
#include "span/walk.h"

namespace u16::U16_NS::span {
namespace {

// ---- stores: four aligned 16-byte stores per group ----
U16_INLINE void store_group(float* out, uint64_t g, __m128 p0, __m128 p1, __m128 p2, __m128 p3) {
    float* p = out + 16 * g;
    _mm_store_ps(p, p0);
    _mm_store_ps(p + 4, p1);
    _mm_store_ps(p + 8, p2);
    _mm_store_ps(p + 12, p3);
}
U16_INLINE void store_quad(float* out, uint64_t g, const Quad& q) {
    store_group(out, g, q.v0, q.v1, q.v2, q.v3);
}
// One pixel in every element of groups [g0, g1). The value passes through an empty asm so that
// a run of zeros stays stores and never turns into a library call.
U16_INLINE void fill_groups(float* out, uint64_t g0, uint64_t g1, __m128 v) {
    asm("" : "+x"(v));
    for (uint64_t g = g0; g < g1; ++g) store_group(out, g, v, v, v, v);
}
U16_INLINE void zero_groups(float* out, uint64_t g0, uint64_t g1) {
    fill_groups(out, g0, g1, _mm_setzero_ps());
}

template <unsigned S>
U16_INLINE Quad four_lane(const ImageDescriptor* d, __m128 x, __m128 y) {
    return lanes::read4<S, false>(d, x, y);
}

// ---- the sampling loop: every group through the four-lane core, from group g on ----
template <unsigned S>
U16_INLINE void sampling_loop(const Request& q, float* out, uint64_t g, IndexVector idx) {
    const Line line(q.origin, q.step);
    for (; g < q.groups; ++g) {
        store_quad(out, g, four_lane<S>(q.d, line.x(idx.i), line.y(idx.i)));
        idx.advance(q.d);
    }
}

// ---- nearest clamp to border ----
template <unsigned S>
U16_INLINE void nearest_border(const Request& q, float* out) {
    constexpr bool normalized = Sampler{S}.normalized();
    const ImageDescriptor* d = q.d;
    const NearestRoute route = nearest_route(q);
    if (route == NearestRoute::Border) return zero_groups(out, 0, q.groups);
    IndexVector idx(d, q.start);
    if (route == NearestRoute::General) return sampling_loop<S>(q, out, 0, idx);

    // The row run. No y is formed: every group samples the row of y0.
    const Line line(q.origin, q.step);
    const __m128 y = line.oy;
    const __m128 width = _mm_set1_ps(d->size[0]);
    const uint64_t G = q.groups;
    uint64_t g = 0;
    auto x = [&] { return line.x(idx.i); };
    auto next = [&] { ++g; idx.advance(d); };
    auto nonneg = [&] { return _mm_movemask_ps(_mm_cmpge_ps(x(), _mm_setzero_ps())); };
    auto below_width = [&] {
        const __m128 u = normalized ? _mm_mul_ps(width, x()) : x();
        return _mm_movemask_ps(_mm_cmplt_ps(u, width));
    };

    while (g < G && nonneg() == 0) {  // wholly left of the row (a NaN lane is not >= 0)
        zero_groups(out, g, g + 1);
        next();
    }
    if (g >= G) return;
    int mask = 0xF;
    if (nonneg() != 0xF) {  // straddles column 0
        store_quad(out, g, four_lane<S>(d, x(), y));
        next();
        if (g >= G) return;
        mask = nonneg();
    }
    int inside = mask & below_width();
    if (inside == 0xF) {
        if constexpr (normalized) {
            // One image width per element: four samples never lie inside together.
            return sampling_loop<S>(q, out, g, idx);
        } else {
            // One 24-byte run per group from an address formed once; each element takes the
            // texel after its neighbour's. The column bound keeps the run inside the row where
            // the float test alone would let rounding carry it past the end.
            const int32_t tx = _mm_cvtsi128_si32(_mm_cvttps_epi32(x()));
            const int32_t ty = _mm_cvtsi128_si32(_mm_cvttps_epi32(y));
            uintptr_t a = texel_address(data_of(d), d->rowPitch, tx, ty);
            int64_t col = tx;
            const int64_t last = d->maxIndex[0];
            const __m128 scale = slot_ps(read_anchor(d), rc::kReadScale);
            // Where every element index is exact, group g's lanes sit at x0 + float(start + 4g
            // + k) and lane 3 is the largest: the groups that stay below W end where that one
            // float sum reaches W, found once by bisection instead of tested group by group.
            uint64_t end = 0;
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
                // Groups [g, stop) pass both bounds: counted, two runs per iteration.
                const int64_t room = last - col - 3;  // columns left after this group's last
                const uint64_t byColumn = room < 0 ? 0 : static_cast<uint64_t>(room / 4) + 1;
                const uint64_t stop = end - g < byColumn ? end : g + byColumn;
                const Pair scale2 = pair_set1(_mm_cvtss_f32(scale));
                for (; g + 2 <= stop; g += 2, a += 48) {
                    store_run4(out + 16 * g, a, scale2);
                    store_run4(out + 16 * (g + 1), a + 24, scale2);
                }
                if (g < stop) {
                    store_run4(out + 16 * g, a, scale2);
                    ++g;
                }
                idx.i = fresh_index(d, q.start, g);  // the counted run does not carry it
                if (g < end) return sampling_loop<S>(q, out, g, idx);  // the column bound failed
                if (g >= G) return;
                inside = below_width();
            } else {
                for (;;) {
                    if (col + 3 > last) return sampling_loop<S>(q, out, g, idx);
                    const Quad p = run4_pixels(a, scale);
                    store_quad(out, g, p);
                    ++g;
                    a += 24;
                    col += 4;
                    idx.advance(d);
                    if (g >= G) return;
                    inside = below_width();
                    if (inside != 0xF) break;
                }
            }
        }
    }
    if (inside != 0) {  // straddles the last column
        store_quad(out, g, four_lane<S>(d, x(), y));
        next();
    }
    zero_groups(out, g, G);
}

// ---- unnormalised linear, clamp to edge (Border false) and clamp to border (Border true) ----
template <bool Border>
constexpr unsigned kLinearSetting = Border ? 17u : 18u;

// The gather computation of the four-lane read, without its row fast paths: every texel scaled
// before the blends.
struct GroupAxes {
    LinearAxes ax, ay;
};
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
template <bool Border>
U16_INLINE GroupAxes group_axes(const Extents& e, __m128 x, __m128 y) {
    constexpr Sampler smp{kLinearSetting<Border>};
    return {linear_axes<smp>(x, e.nx, e.mx), linear_axes<smp>(y, e.ny, e.my)};
}
template <bool Masked>
U16_INLINE Quad gather_pixels(const ImageDescriptor* d, const GroupAxes& a) {
    const Frame<false> f(d);
    return deliver<false>(gather_bilinear<Masked>(f, a.ax, a.ay));
}
// Lanes whose two columns or two rows all lie outside (clamp to border).
U16_INLINE int wholly_outside(const GroupAxes& a) {
    return (a.ax.out0 & a.ax.out1) | (a.ay.out0 & a.ay.out1);
}
U16_INLINE bool some_outside(const GroupAxes& a) {
    return (a.ax.out0 | a.ax.out1 | a.ay.out0 | a.ay.out1) != 0;
}

// The general path: every group by the gather computation at its own coordinate. Clamp to border
// stores leading groups that lie wholly outside as zeros without reading, and once the line has
// been inside, every group from the first one wholly outside on: a line that has left the image
// does not come back.
template <bool Border>
U16_INLINE void general_path(const Request& q, const LinearEntry& e, float* out) {
    const Line line(e.o, q.step);
    IndexVector idx(q.d, q.start);
    const Extents ext(q.d);
    bool leading = true, seenInside = false;
    // The coordinate stage of the next group runs before this group's gather, so that its
    // indices are ready when the gather's loads are: one group's work alone fills the core's
    // reorder window.
    GroupAxes next = group_axes<Border>(ext, line.x(idx.i), line.y(idx.i));
    for (uint64_t g = 0; g < q.groups; ++g) {
        const GroupAxes a = next;
        idx.advance(q.d);
        if (g + 1 < q.groups) next = group_axes<Border>(ext, line.x(idx.i), line.y(idx.i));
        if constexpr (Border) {
            const bool gone = wholly_outside(a) == 0xF;
            if (gone && (leading || seenInside)) {
                if (leading) {
                    zero_groups(out, g, g + 1);
                    continue;
                }
                return zero_groups(out, g, q.groups);
            }
            leading = false;
            if (some_outside(a)) {
                store_quad(out, g, gather_pixels<true>(q.d, a));
                continue;
            }
            seenInside = true;
        }
        store_quad(out, g, gather_pixels<false>(q.d, a));
    }
}

// Both steps zero: one sample for the whole span, by the one-pixel read of the setting (its x
// blend runs on the stored values and scales afterwards).
template <bool Border>
U16_INLINE void single_sample(const Request& q, const LinearEntry& e, float* out) {
    const __m128 p = linear::read_linear_2d<Sampler{kLinearSetting<Border>}>(q.d, e.o);
    fill_groups(out, 0, q.groups, p);
}

// The fractional path: dy = 0, the x step not whole, the row pair of the origin inside the
// image. Groups at the near edge and from the far edge on go through the four-lane core; the
// interior blends each lane with its own x weight on the fixed rows. A lane counts as needing
// the edge unless 0.5 <= x <= last column + 0.5 holds, so a NaN or infinite x never reaches the
// interior's addressing.
template <bool Border>
U16_INLINE void fractional_path(const Request& q, const LinearEntry& e, float* out) {
    constexpr unsigned S = kLinearSetting<Border>;
    const ImageDescriptor* d = q.d;
    const unsigned char* rc = read_anchor(d);
    const Line line(e.o, q.step);
    const __m128 y = line.oy;
    const __m128 half = slot_ps(rc, rc::kHalf);
    const __m128 width = _mm_set1_ps(d->size[0]);
    const __m128 lastCol = _mm_cvtepi32_ps(_mm_set1_epi32(d->maxIndex[0]));
    const bool descending = lane_f<0>(q.step) < 0.0f;
    IndexVector idx(d, q.start);
    const uint64_t G = q.groups;
    uint64_t g = 0;
    auto x = [&] { return line.x(idx.i); };
    auto next = [&] { ++g; idx.advance(d); };
    auto needs_edge = [&](__m128 v) {
        return _mm_movemask_ps(_mm_or_ps(_mm_cmpnge_ps(v, half), _mm_cmpnle_ps(_mm_sub_ps(v, half), lastCol)));
    };
    // Lanes whose two texels both lie left of column 0, or both right of the last column.
    auto beyond_left = [&](__m128 v) { return _mm_movemask_ps(_mm_cmple_ps(v, _mm_xor_ps(half, sign_bits()))); };
    auto beyond_right = [&](__m128 v) { return _mm_movemask_ps(_mm_cmple_ps(width, _mm_sub_ps(v, half))); };

    if constexpr (Border) {
        while (g < G && (descending ? beyond_right(x()) : beyond_left(x())) == 0xF) {
            zero_groups(out, g, g + 1);
            next();
        }
    }
    while (g < G && needs_edge(x())) {
        store_quad(out, g, four_lane<S>(d, x(), y));
        next();
    }
    if (g < G) {
        const Frame<false> f(d);
        LinearAxes ay{};
        ay.i0 = _mm_set1_epi32(e.i0y);
        ay.i1 = _mm_set1_epi32(e.i1y);
        ay.w = _mm_set1_ps(e.wy);
        ay.exact = e.exactY ? 0xF : 0;
        const __m128i m = _mm_set1_epi32(d->maxIndex[0]);
        do {
            // Inside the image the clamp-to-edge stage clamps nothing: the border stage serves both.
            const LinearAxes ax = linear_axes<Sampler{17}>(x(), width, m);
            store_quad(out, g, deliver<false>(gather_bilinear<false>(f, ax, ay)));
            next();
        } while (g < G && !needs_edge(x()));
    }
    for (; g < G; next()) {
        if constexpr (Border) {
            const __m128 v = x();
            if ((beyond_left(v) | beyond_right(v)) == 0xF) return zero_groups(out, g, G);
        }
        store_quad(out, g, four_lane<S>(d, x(), y));
    }
}

// Four-lane groups of a whole-texel path: indices formed afresh from the integers.
template <bool Border>
U16_INLINE void four_lane_groups(const Request& q, const LinearEntry& e, float* out, uint64_t g0,
                                      uint64_t g1, bool alongRow) {
    const Line line(e.o, q.step);
    for (uint64_t g = g0; g < g1; ++g) {
        const __m128 i = fresh_index(q.d, q.start, g);
        const __m128 y = alongRow ? line.oy : line.y(i);
        store_quad(out, g, four_lane<kLinearSetting<Border>>(q.d, line.x(i), y));
    }
}

// Integer steps along a row: edge runs (the one-pixel read at the run's first element for clamp
// to edge, zeros for clamp to border), at most one crossing group per edge through the four-lane
// core, and the interior on the fixed row pair with the origin's weights.
template <bool Border>
U16_INLINE void row_run(const Request& q, const LinearEntry& e, float* out) {
    const ImageDescriptor* d = q.d;
    const int64_t width = int64_t{d->maxIndex[0]} + 1;
    const int32_t maxY = d->maxIndex[1];
    const int64_t c0 = first_index(e.i0x, e.dx, q.start);
    const RowRunPlan plan = plan_row_run(c0, e.dx, e.exactX ? 0 : 1, width, q.groups);

    auto edge_value = [&](uint64_t g) {
        // The run's first element: o_x + dx x float(start + 4g), on the row of o_y.
        const __m128 i = fresh_index(d, q.start, g);
        const __m128 x = _mm_add_ps(e.o, _mm_mul_ps(q.step, i));
        return linear::read_linear_2d<Sampler{18}>(d, _mm_move_ss(e.o, x));
    };
    if (plan.nearEnd > 0) {
        if constexpr (Border) zero_groups(out, 0, plan.nearEnd);
        else fill_groups(out, 0, plan.nearEnd, edge_value(0));
    }
    four_lane_groups<Border>(q, e, out, plan.nearEnd, plan.interiorBegin, true);

    if (plan.interiorBegin < plan.interiorEnd) {
        RowPair rows{};
        if constexpr (Border) {
            rows.j0 = e.i0y;
            rows.two = !e.exactY;
            rows.in0 = e.i0y >= 0 && e.i0y <= maxY;
            rows.in1 = e.i1y >= 0 && e.i1y <= maxY;
        } else {
            rows.j0 = e.i0y < 0 ? 0 : (e.i0y >= maxY ? maxY : e.i0y);
            rows.two = !e.exactY && e.i0y >= 0 && e.i0y < maxY;
            rows.in0 = rows.in1 = true;
        }
        const int64_t a = c0 + int64_t{e.dx} * static_cast<int64_t>(4 * plan.interiorBegin);
        const uintptr_t p0 = data_of(d) + static_cast<uintptr_t>(int64_t{rows.j0} * d->rowPitch + 6 * a);
        row_interior(d, out, plan.interiorBegin, plan.interiorEnd, p0, e.dx, e.exactX, e.wx, e.wy, rows);
    }

    four_lane_groups<Border>(q, e, out, plan.interiorEnd, plan.farBegin, true);
    if (plan.farBegin < q.groups) {
        if constexpr (Border) zero_groups(out, plan.farBegin, q.groups);
        else fill_groups(out, plan.farBegin, q.groups, edge_value(plan.farBegin));
    }
}

// Integer steps with dy != 0 (a vertical span included): head and tail groups through the
// four-lane core, the interior from texels at a fixed stride with the origin's weights; clamp to
// border stores the groups before the line reaches the image and after it has left as zeros.
template <bool Border>
U16_INLINE void diagonal(const Request& q, const LinearEntry& e, float* out) {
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
    const DiagonalPlan plan = plan_diagonal<Border>(ax, q.groups);

    zero_groups(out, 0, plan.zeroEnd);
    four_lane_groups<Border>(q, e, out, plan.zeroEnd, plan.interiorBegin, false);
    if (plan.interiorBegin < plan.interiorEnd) {
        const int64_t n = static_cast<int64_t>(4 * plan.interiorBegin);
        const int64_t a = ax.a0 + ax.dx * n, r = ax.r0 + ax.dy * n;
        const uintptr_t p = data_of(d) + static_cast<uintptr_t>(r * d->rowPitch + 6 * a);
        const int64_t stride = int64_t{e.dy} * d->rowPitch + 6 * int64_t{e.dx};
        diagonal_interior(d, out, plan.interiorBegin, plan.interiorEnd, p, stride, e.exactX, e.exactY, e.wx, e.wy);
    }
    four_lane_groups<Border>(q, e, out, plan.interiorEnd, plan.tailEnd, false);
    zero_groups(out, plan.tailEnd, q.groups);
}

template <bool Border>
U16_INLINE void linear_span(const Request& q, float* out) {
    const LinearEntry e = linear_entry<Border>(q);
    switch (e.route) {
        case LinearCase::Outside: return zero_groups(out, 0, q.groups);
        case LinearCase::Single: return single_sample<Border>(q, e, out);
        case LinearCase::Fractional: return fractional_path<Border>(q, e, out);
        case LinearCase::Row: return row_run<Border>(q, e, out);
        case LinearCase::Diagonal: return diagonal<Border>(q, e, out);
        case LinearCase::General: break;
    }
    general_path<Border>(q, e, out);
}

template <unsigned S>
U16_INLINE int span_read(const ImageDescriptor* d, __m128 origin, __m128 step, int32_t start, uint64_t count,
                         float* out) {
    const Request q = make_request(d, origin, step, start, count);
    if (q.groups != 0) {  // else nothing read, nothing written
        if constexpr (S == 1 || S == 9) nearest_border<S>(q, out);
        else if constexpr (S == 17 || S == 18) linear_span<S == 17>(q, out);
        else sampling_loop<S>(q, out, 0, IndexVector(d, start));
    }
    leave_vector_code();
    return 0;
}

}  // namespace

// Descriptor rdi, origin xmm0, step xmm1, start esi, count rdx, output rcx; returns 0 in eax.
U16_ENTRIES(U16_FULL_SAMPLERS, read_array_2d_ff, , int,
            (const ImageDescriptor* d, __m128 origin, __m128 step, int32_t start, uint64_t count, float* out),
            span_read<kSampler>(d, origin, step, start, count, out))

// The one-pixel linear clamp-to-edge read of the plain unit: in no table, kept by name. The
// clamp-to-edge span read computes the same core inline for its single samples and edge runs.
U16_ENTRY(__m128, read_2d_ff_unnormalized_linear_clamp_edge, (const ImageDescriptor* d, __m128 c)) {
    return linear::read_linear_2d<Sampler{18}>(d, c);
}

}  // namespace u16::U16_NS::span
