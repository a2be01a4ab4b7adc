// The unnormalised linear span reads into planes, clamp to edge (setting 18) and clamp to border
// (setting 17): their paths, on the case the shared entry (span/gates.h) chooses.
//
// A zero step is one one-pixel read replicated; whole-texel steps with constant weights run
// along a row (edge runs, crossing groups, interior) or along a slope (head, interior, tail); a
// fractional x step on a fixed row pair reads its interior per lane; everything else is the
// four-lane read's gather arithmetic, group by group. Clamp to border clears a span that lies
// wholly outside the image. Every group a fast path leaves goes through the four-lane read.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "span/gates.h"
#include "span/planes.h"

namespace u16::U16_NS::span_planes {

template <Mode mode>
inline constexpr unsigned kSetting = mode == Mode::Edge ? 18u : 17u;

// The shared entry's values as the paths use them, per axis a = 0 (x) and 1 (y).
struct Whole {
    float o[2], step[2];
    int32_t dint[2];
    float w[2];        // weight of the second texel, the same for every element
    int32_t i0[2], i1[2];
    bool centre[2];    // on a texel centre: no second texel
    int64_t first[2];  // i0 + dint x start: the first element's first index
    int32_t width, height;
};

U16_INLINE Whole whole_of(const Span& s, const span::LinearEntry& e) {
    Whole w;
    w.o[0] = lane_f<0>(e.o), w.o[1] = lane_f<1>(e.o);
    w.step[0] = lane_f<0>(s.q.step), w.step[1] = lane_f<1>(s.q.step);
    w.dint[0] = e.dx, w.dint[1] = e.dy;
    w.w[0] = e.wx, w.w[1] = e.wy;
    w.i0[0] = e.i0x, w.i0[1] = e.i0y;
    w.i1[0] = e.i1x, w.i1[1] = e.i1y;
    w.centre[0] = e.exactX, w.centre[1] = e.exactY;
    w.first[0] = span::first_index(e.i0x, e.dx, s.q.start);
    w.first[1] = span::first_index(e.i0y, e.dy, s.q.start);
    w.width = s.q.d->maxIndex[0] + 1;
    w.height = s.q.d->maxIndex[1] + 1;
    return w;
}

// ---- the general path: the four-lane read's gather arithmetic, inline, for every group ----
template <Mode mode>
U16_INLINE Planes gather_group(const Span& s, const Frame<true>& f, __m128 x, __m128 y) {
    constexpr Sampler smp{kSetting<mode>};
    const __m128 size = size_of(s.q.d);
    const __m128i m = max_index_of(s.q.d);
    const LinearAxes ax = linear_axes<smp>(x, broadcast<0>(size), broadcast<0>(m));
    const LinearAxes ay = linear_axes<smp>(y, broadcast<1>(size), broadcast<1>(m));
    if constexpr (mode == Mode::Border) {
        // A lane is wholly outside when both its columns or both its rows are: a group of such
        // lanes is the border colour and reads nothing.
        if (((ax.out0 & ax.out1) | (ay.out0 & ay.out1)) == 0xF) return zero_planes();
        if (ax.out0 | ax.out1 | ay.out0 | ay.out1) return gather_bilinear<true>(f, ax, ay);
    }
    return gather_bilinear<false>(f, ax, ay);
}

template <Mode mode>
U16_INLINE void general_path(const Span& s, const span::LinearEntry& e) {
    const Frame<true> f(s.q.d);
    const Line line(e.o, s.q.step);
    IndexVector idx(s.q.d, s.q.start);
    for (uint64_t g = 0; g < s.q.groups; ++g) {
        store(s, g, gather_group<mode>(s, f, line.x(idx.i), line.y(idx.i)));
        idx.advance(s.q.d);
    }
}

// The one-pixel read of the same setting at (x, y).
template <Mode mode>
U16_INLINE __m128 one_pixel(const Span& s, float x, float y) {
    return linear::read_linear_2d<Sampler{kSetting<mode>}>(s.q.d, _mm_setr_ps(x, y, 0.0f, 0.0f));
}

// The four-lane read for group g of a whole-step path, from the integer element index.
template <Mode mode>
U16_INLINE Planes crossing(const Span& s, const Whole& e, uint64_t g, bool fixed_row) {
    const __m128 idx = fresh_index(s.q.d, s.q.start, g);
    const __m128 x = _mm_add_ps(splat_f(e.o[0]), _mm_mul_ps(splat_f(e.step[0]), idx));
    const __m128 y = fixed_row ? splat_f(e.o[1]) : _mm_add_ps(splat_f(e.o[1]), _mm_mul_ps(splat_f(e.step[1]), idx));
    return read4<kSetting<mode>>(s, x, y);
}
template <Mode mode>
U16_INLINE void crossings(const Span& s, const Whole& e, uint64_t from, uint64_t to, bool fixed_row) {
    for (uint64_t g = from; g < to; ++g) store(s, g, crossing<mode>(s, e, g, fixed_row));
}

// ---- row runs: whole x step, dy = 0 ----
// The row value of an interior group whose lane-0 left texel is at address a: lanes at a stride
// of 6 d bytes; with e the second texel lies 6 bytes after the first.
enum class RowForm {
    Centre,   // one texel per lane, scaled
    Raw,      // the pair blended on stored values, then scaled (steps other than +-1)
    Slide,    // the pair scaled, then blended (steps +-1): SlidingPairLerp
};

struct RowRun {
    int32_t d;        // dint.x
    bool e;           // a second texel per lane
    RowForm form;
    __m128 wx, wy;
    int32_t width;
};

// Lane k = texel at a + 6 d k.
U16_INLINE Planes centre_row(const Frame<true>& f, uintptr_t a, int32_t d) {
    if (d == 1) return run4_planes(f, a);
    if (d == -1) return run4_planes<true>(f, a - 18);
    const intptr_t st = intptr_t{d} * 6;
    return texels4(f, a, a + st, a + 2 * st, a + 3 * st);
}

// Lane k = the pair at a_k and a_k + 6, blended on the stored values, then scaled; alpha 1.0.
U16_INLINE Planes raw_pairs(const Frame<true>& f, const uintptr_t (&a)[4], __m128 wx) {
    const Raw l = raw4(a[0], a[1], a[2], a[3]);
    const Raw r = raw4(a[0] + 6, a[1] + 6, a[2] + 6, a[3] + 6);
    return {_mm_mul_ps(lerp(l.r, r.r, wx), f.scale), _mm_mul_ps(lerp(l.g, r.g, wx), f.scale),
            _mm_mul_ps(lerp(l.b, r.b, wx), f.scale), f.alpha_plane()};
}

U16_INLINE Planes raw_row(const Frame<true>& f, uintptr_t a, int32_t d, __m128 wx) {
    const intptr_t st = intptr_t{d} * 6;
    const uintptr_t lanes[4] = {a, a + st, a + 2 * st, a + 3 * st};
    return raw_pairs(f, lanes, wx);
}

// The texel of column c in the row whose texel 0 is at `row`: scaled, lane 0 (the other lanes
// hold the same texel).
U16_INLINE Planes texel_at(const Frame<true>& f, uintptr_t row, int64_t c) {
    const uintptr_t a = row + static_cast<uintptr_t>(c * 6);
    return texels4(f, a, a, a, a);
}

// The rows of a row run's interior, N of them (one, or the two rows of a blend): the value of
// every group in [from, to) on each row whose texel 0 is at rows[j], handed together to
// `put(g, values)`, so that a blend of two rows keeps both in registers. The sliding forms carry
// one block of four scaled texels per row from group to group; the neighbour past the block
// comes from the next block, or is read alone, or past the row's end is the row's outermost
// texel (clamp to edge) or the border colour (clamp to border).
template <Mode mode, int N, class Put>
U16_INLINE void row_values(const Frame<true>& f, const RowRun& rr, const uintptr_t (&rows)[N], int64_t x_from,
                           uint64_t from, uint64_t to, Put&& put) {
    const int32_t d = rr.d;
    int64_t x = x_from;
    Planes v[N];
    if (rr.form == RowForm::Centre) {
        for (uint64_t g = from; g < to; ++g, x += 4 * d) {
#pragma GCC unroll 2
            for (int j = 0; j < N; ++j) v[j] = centre_row(f, rows[j] + static_cast<uintptr_t>(x * 6), d);
            put(g, v);
        }
        return;
    }
    if (rr.form == RowForm::Raw) {
        for (uint64_t g = from; g < to; ++g, x += 4 * d) {
#pragma GCC unroll 2
            for (int j = 0; j < N; ++j) v[j] = raw_row(f, rows[j] + static_cast<uintptr_t>(x * 6), d, rr.wx);
            put(g, v);
        }
        return;
    }
    // The neighbour one texel past the row: the row's outermost texel, lane 3 of the block
    // (clamp to edge), or the border colour.
    auto outer = [](const Planes& cur) U16_ALWAYS_INLINE {
        if constexpr (mode == Mode::Edge) {
            return Planes{_mm_shuffle_ps(cur.r, cur.r, 0xFF), _mm_shuffle_ps(cur.g, cur.g, 0xFF),
                          _mm_shuffle_ps(cur.b, cur.b, 0xFF), _mm_shuffle_ps(cur.a, cur.a, 0xFF)};
        } else {
            (void)cur;
            return zero_planes();
        }
    };
    // Lanes of a block: columns x .. x + 3 walking right; walking left the second columns
    // x + 1, x, x - 1, x - 2, whose first columns are the same block shifted by one lane with
    // column x - 3 entering lane 3. The value of a group from its block c and the next block n;
    // alpha stays 1.0 unless the neighbour past the row is the border.
    const bool right = d > 0;
    auto block = [&](uintptr_t row, int64_t c) U16_ALWAYS_INLINE {
        return right ? run4_planes(f, row + static_cast<uintptr_t>(c * 6))
                     : run4_planes<true>(f, row + static_cast<uintptr_t>((c - 3) * 6));
    };
    auto blend = [&](const Planes& c, const Planes& n, bool border) U16_ALWAYS_INLINE {
        const __m128 sr = shift_in(c.r, n.r), sg = shift_in(c.g, n.g), sb = shift_in(c.b, n.b);
        // Every block's alpha is the constant block's 1.0: taken from there rather than carried.
        const __m128 one = f.alpha_plane();
        Planes out = right ? Planes{lerp(c.r, sr, rr.wx), lerp(c.g, sg, rr.wx), lerp(c.b, sb, rr.wx), one}
                           : Planes{lerp(sr, c.r, rr.wx), lerp(sg, c.g, rr.wx), lerp(sb, c.b, rr.wx), one};
        if (mode == Mode::Border && border) {
            const __m128 sa = shift_in(c.a, n.a);
            out.a = right ? lerp(c.a, sa, rr.wx) : lerp(sa, c.a, rr.wx);
        }
        return out;
    };
    if (from >= to) return;
    const int64_t step = right ? 4 : -4;
    Planes cur[N];
    uint64_t g = from;
#if defined(U16_COPY_AVX10)
    if constexpr (N == 2) {
        // Both rows at once: the top row's block in the low half of a 256-bit value, the bottom
        // row's in the high half, and the same operations on each lane as below.
        struct Wide {
            Pair r, g, b;
        };
        const Pair scale = pair_of(f.scale, f.scale), wx = pair_of(rr.wx, rr.wx);
        auto wide = [&](__m128i lo, __m128i hi) U16_ALWAYS_INLINE { return pair_mul(pair_from_int(lo, hi), scale); };
        auto block2 = [&](int64_t c) U16_ALWAYS_INLINE {
            __m128i r0, g0, b0, r1, g1, b1;
            if (right) {
                run4_words<false>(rows[0] + static_cast<uintptr_t>(c * 6), r0, g0, b0);
                run4_words<false>(rows[1] + static_cast<uintptr_t>(c * 6), r1, g1, b1);
            } else {
                run4_words<true>(rows[0] + static_cast<uintptr_t>((c - 3) * 6), r0, g0, b0);
                run4_words<true>(rows[1] + static_cast<uintptr_t>((c - 3) * 6), r1, g1, b1);
            }
            return Wide{wide(r0, r1), wide(g0, g1), wide(b0, b1)};
        };
        // (p1, p2, p3, n0) in each half: two lane shuffles, as shift_in_ps does without SSSE3.
        auto shift = [](Pair p, Pair n) U16_ALWAYS_INLINE {
            return _mm256_shuffle_ps(p, _mm256_shuffle_ps(p, n, _MM_SHUFFLE(0, 0, 3, 3)), _MM_SHUFFLE(2, 0, 2, 1));
        };
        auto lerp8 = [](Pair a, Pair b, Pair w) U16_ALWAYS_INLINE { return pair_add(a, pair_mul(w, pair_sub(b, a))); };
        auto halves = [&](const Wide& w, Planes (&out)[N]) U16_ALWAYS_INLINE {
            const __m128 one = f.alpha_plane();
            out[0] = {pair_lo(w.r), pair_lo(w.g), pair_lo(w.b), one};
            out[1] = {pair_hi(w.r), pair_hi(w.g), pair_hi(w.b), one};
        };
        Wide c = block2(right ? x : x + 1);
        for (; g + 1 < to; ++g, x += step) {
            const Wide n = block2(right ? x + 4 : x - 3);
            const Pair sr = shift(c.r, n.r), sg = shift(c.g, n.g), sb = shift(c.b, n.b);
            const Wide b = right ? Wide{lerp8(c.r, sr, wx), lerp8(c.g, sg, wx), lerp8(c.b, sb, wx)}
                                 : Wide{lerp8(sr, c.r, wx), lerp8(sg, c.g, wx), lerp8(sb, c.b, wx)};
            halves(b, v);
            put(g, v);
            c = n;
        }
        halves(c, cur);
    } else
#endif
    {
#pragma GCC unroll 2
        for (int j = 0; j < N; ++j) cur[j] = block(rows[j], right ? x : x + 1);
        // Every group but the last: the next block lies inside the row.
        for (; g + 1 < to; ++g, x += step) {
#pragma GCC unroll 2
            for (int j = 0; j < N; ++j) {
                const Planes n = block(rows[j], right ? x + 4 : x - 3);
                v[j] = blend(cur[j], n, false);
                cur[j] = n;
            }
            put(g, v);
        }
    }
    // The last group: its neighbour is read alone, or lies past the row's end.
    const int64_t past = right ? x + 4 : x - 3;
    const bool inRow = right ? past < rr.width : past >= 0;
#pragma GCC unroll 2
    for (int j = 0; j < N; ++j) v[j] = blend(cur[j], inRow ? texel_at(f, rows[j], past) : outer(cur[j]), !inRow);
    put(g, v);
}

template <Mode mode>
U16_INLINE void row_runs(const Span& s, const Whole& e) {
    const Frame<true> f(s.q.d);
    const int32_t d = e.dint[0];
    const int64_t e1 = e.centre[0] ? 0 : 1;
    const int64_t W = e.width;
    const uint64_t G = s.q.groups;
    const span::RowRunPlan plan = span::plan_row_run(e.first[0], d, e1, W, G);
    auto X = [&](uint64_t g) U16_ALWAYS_INLINE { return e.first[0] + int64_t{d} * 4 * static_cast<int64_t>(g); };
    // The value of an EdgeRun: the one-pixel read at the run's first element, or the border.
    auto edge_value = [&](uint64_t g) U16_ALWAYS_INLINE {
        if constexpr (mode == Mode::Edge) {
            const float i = static_cast<float>(
                static_cast<int32_t>(static_cast<uint32_t>(s.q.start) + 4u * static_cast<uint32_t>(g)));
            return splat(one_pixel<mode>(s, e.o[0] + e.step[0] * i, e.o[1]));
        } else {
            (void)g;
            return zero_planes();
        }
    };
    if (plan.nearEnd > 0) store_run(s, 0, plan.nearEnd, edge_value(0));
    crossings<mode>(s, e, plan.nearEnd, plan.interiorBegin, true);

    uint64_t end = plan.interiorEnd, far = plan.farBegin;
    if (plan.interiorBegin < plan.interiorEnd) {
        RowRun rr;
        rr.d = d;
        rr.e = e1 != 0;
        rr.form = !rr.e ? RowForm::Centre : (d == 1 || d == -1) ? RowForm::Slide : RowForm::Raw;
        rr.wx = splat_f(e.w[0]);
        rr.wy = splat_f(e.w[1]);
        rr.width = e.width;
        const int32_t maxY = e.height - 1;
        int32_t top = e.i0[1];
        bool two = !e.centre[1];
        bool topInside = true, bottomInside = true;
        if constexpr (mode == Mode::Edge) {
            if (top < 0) top = 0, two = false;
            else if (top >= maxY) top = maxY, two = false;
        } else {
            topInside = top >= 0 && top <= maxY;
            bottomInside = e.i1[1] >= 0 && e.i1[1] <= maxY;
        }
        // The sliding loops carry a block from group to group and can write one group past the
        // interior, whose outermost lane blends the row's last texel with itself (clamp to edge)
        // or with the border. A fade over a border row below covers the interior only.
        const bool fadeOnly = mode == Mode::Border && two && !bottomInside;
        if (rr.form == RowForm::Slide && !fadeOnly && end < G) {
            const uint64_t f0 = plan.interiorBegin;
            const int64_t x3 = X(end) + 3 * int64_t{d};
            const bool extra = d > 0 ? x3 + 1 == W : (x3 == -1 && end - f0 >= 2 && ((end - f0) & 1) == 0);
            if (extra) far = ++end;
        }
        const uintptr_t rowTop = data_of(s.q.d) + static_cast<uintptr_t>(int64_t{top} * s.q.d->rowPitch);
        const uintptr_t rowBottom = rowTop + static_cast<uintptr_t>(s.q.d->rowPitch);
        const int64_t x0 = X(plan.interiorBegin);
        const uint64_t f0 = plan.interiorBegin;
        if (!two && rr.form == RowForm::Centre && d == 1) {
            // One row of texel centres: the row's texels as they stand.
            store_runs(s, f0, f, rowTop + static_cast<uintptr_t>(x0 * 6), static_cast<int64_t>(end - f0));
        } else if (!two) {
            row_values<mode, 1>(f, rr, {rowTop}, x0, f0, end, [&](uint64_t gg, const Planes* t) { store(s, gg, t[0]); });
        } else if (!topInside) {
            // The row above the image is the border: 0 + wy (bottom - 0).
            row_values<mode, 1>(f, rr, {rowBottom}, x0, f0, end, [&](uint64_t gg, const Planes* b) {
                store(s, gg, lerp_planes(zero_planes(), b[0], rr.wy));
            });
        } else if (!bottomInside) {
            // The row below the image is the border: the top row fades by wy.
            row_values<mode, 1>(f, rr, {rowTop}, x0, f0, end, [&](uint64_t gg, const Planes* t) {
                store(s, gg, fade(t[0], rr.wy));
            });
        } else {
            // Two rows, each group's two values blended in registers. Alpha depends on the
            // columns alone, so both rows hold the same alpha and the blend keeps the top row's.
            row_values<mode, 2>(f, rr, {rowTop, rowBottom}, x0, f0, end, [&](uint64_t gg, const Planes* tb) {
                const Planes& t = tb[0];
                const Planes& b = tb[1];
                store(s, gg, Planes{lerp(t.r, b.r, rr.wy), lerp(t.g, b.g, rr.wy), lerp(t.b, b.b, rr.wy), t.a});
            });
        }
    }
    crossings<mode>(s, e, end, far, true);
    if (far < G) store_run(s, far, G, edge_value(far));
}

// ---- whole steps with dy != 0: zeros (clamp to border), head, interior, tail, zeros ----
template <Mode mode>
U16_INLINE void sloped(const Span& s, const Whole& e) {
    const Frame<true> f(s.q.d);
    span::DiagonalAxes ax;
    ax.a0 = e.first[0], ax.dx = e.dint[0], ax.ex = e.centre[0] ? 0 : 1, ax.width = e.width;
    ax.r0 = e.first[1], ax.dy = e.dint[1], ax.ey = e.centre[1] ? 0 : 1, ax.height = e.height;
    const span::DiagonalPlan plan = span::plan_diagonal<mode == Mode::Border>(ax, s.q.groups);
    store_run(s, 0, plan.zeroEnd, zero_planes());
    crossings<mode>(s, e, plan.zeroEnd, plan.interiorBegin, false);
    const uintptr_t data = data_of(s.q.d);
    const int64_t pitch = s.q.d->rowPitch;
    const __m128 wx = splat_f(e.w[0]), wy = splat_f(e.w[1]);
    // Lane k's texel: one per lane on a texel centre, else the pair blended on stored values.
    auto row_value = [&](uint64_t g, int64_t below) U16_ALWAYS_INLINE {
        uintptr_t a[4];
        for (int k = 0; k < 4; ++k) {
            const int64_t n = 4 * static_cast<int64_t>(g) + k;
            a[k] = data + static_cast<uintptr_t>((ax.r0 + ax.dy * n + below) * pitch + (ax.a0 + ax.dx * n) * 6);
        }
        if (ax.ex == 0) return texels4(f, a[0], a[1], a[2], a[3]);
        return raw_pairs(f, a, wx);
    };
    for (uint64_t g = plan.interiorBegin; g < plan.interiorEnd; ++g) {
        Planes v = row_value(g, 0);
        if (ax.ey) v = lerp_planes(v, row_value(g, 1), wy);
        store(s, g, v);
    }
    crossings<mode>(s, e, plan.interiorEnd, plan.tailEnd, false);
    store_run(s, plan.tailEnd, s.q.groups, zero_planes());
}

// ---- fractional x step on a fixed row pair inside the image ----
// Every lane test counts a NaN coordinate as touching the edge, so a NaN never reaches the
// interior's addressing; such groups go through the four-lane read.
template <Mode mode>
U16_INLINE void fixed_rows(const Span& s, const span::LinearEntry& le) {
    const Frame<true> f(s.q.d);
    const uint64_t G = s.q.groups;
    const bool left = !(lane_f<0>(s.q.step) >= 0.0f);  // dx < 0 (or NaN) walks left; -0.0 walks right
    const __m128 half = slot_ps(f.rc, rc::kHalf);
    const __m128 maxX = _mm_set1_ps(static_cast<float>(s.q.d->maxIndex[0]));
    const __m128 sizeX = _mm_set1_ps(s.q.d->size[0]);
    const Line line(le.o, s.q.step);
    const __m128 y = line.oy;
    auto every = [](__m128 m) U16_ALWAYS_INLINE { return _mm_movemask_ps(m) == 0xF; };
    // Lanes whose texels lie wholly inside the row: 0.5 <= x and x - 0.5 <= maxIndex.
    auto inside = [&](__m128 x) U16_ALWAYS_INLINE {
        return _mm_and_ps(_mm_cmpge_ps(x, half), _mm_cmple_ps(_mm_sub_ps(x, half), maxX));
    };
    // Lanes that have not passed the far edge yet.
    auto before_far = [&](__m128 x) U16_ALWAYS_INLINE {
        return left ? _mm_cmpge_ps(x, half) : _mm_cmple_ps(_mm_sub_ps(x, half), maxX);
    };
    // Lanes whose two texels both lie beyond the near (or far) side of the row.
    auto beyond = [&](__m128 x, bool rightSide) U16_ALWAYS_INLINE {
        return rightSide ? _mm_cmple_ps(sizeX, _mm_sub_ps(x, half))
                         : _mm_cmple_ps(x, _mm_xor_ps(half, sign_bits()));
    };
    uint64_t g = 0;
    IndexVector idx(s.q.d, s.q.start);
    auto next = [&]() U16_ALWAYS_INLINE { ++g; idx.advance(s.q.d); };
    if constexpr (mode == Mode::Border) {
        for (; g < G && every(beyond(line.x(idx.i), left)); next()) store(s, g, zero_planes());
    }
    for (; g < G && !every(inside(line.x(idx.i))); next()) store(s, g, read4<kSetting<mode>>(s, line.x(idx.i), y));
    for (; g < G && every(before_far(line.x(idx.i))); next()) store(s, g, gather_group<mode>(s, f, line.x(idx.i), y));
    for (; g < G; next()) {
        const __m128 x = line.x(idx.i);
        // Clamp to border: a group wholly past the far side, and every later one, is the border.
        if (mode == Mode::Border && every(beyond(x, !left))) break;
        store(s, g, read4<kSetting<mode>>(s, x, y));
    }
    store_run(s, g, G, zero_planes());
}

// ---- the member ----
template <Mode mode>
U16_INLINE void linear_span(const Span& s) {
    const span::LinearEntry e = span::linear_entry<mode == Mode::Border>(s.q);
    switch (e.route) {
        case span::LinearCase::Outside: return store_run(s, 0, s.q.groups, zero_planes());
        case span::LinearCase::Single:
            return store_run(s, 0, s.q.groups, splat(linear::read_linear_2d<Sampler{kSetting<mode>}>(s.q.d, e.o)));
        case span::LinearCase::Fractional: return fixed_rows<mode>(s, e);
        case span::LinearCase::Row: return row_runs<mode>(s, whole_of(s, e));
        case span::LinearCase::Diagonal: return sloped<mode>(s, whole_of(s, e));
        case span::LinearCase::General: break;
    }
    general_path<mode>(s, e);
}

}  // namespace u16::U16_NS::span_planes
