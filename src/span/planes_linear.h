// The unnormalised linear span reads into planes, clamp to edge (setting 18) and clamp to border
// (setting 17): entry quantities, case choice and their paths.
//
// Both decide once per call: a zero step is one one-pixel read replicated; whole-texel steps
// with constant weights run along a row (EdgeRun, CrossingGroup, interior) or along a slope
// (head, interior, tail); a fractional x step on a fixed row pair reads its interior per lane;
// everything else is the four-lane read's gather arithmetic, group by group. Clamp to border
// first clears a span that lies wholly outside the image.
//
// The whole-texel paths count columns and rows in 32-bit integers. An entry gate in 64 bits
// sends every span whose indices would leave that range to the general path, so no index wraps.
#pragma once

#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "span/planes.h"

namespace u16::U16_NS::span_planes {

// Entry quantities, per axis a = 0 (x) and 1 (y).
struct LinearEntry {
    float o[2];      // origin, clamped to 2^30 under clamp to edge (NaN too), raw under border
    float step[2];
    int32_t dint[2];
    bool selected[2];
    float w[2];      // weight of the second texel, the same for every element
    int32_t i0[2], i1[2];
    bool centre[2];  // on a texel centre: no second texel
    int32_t first[2];  // i0 + dint x start, the first element's first index
    int32_t width, height;
};

template <Mode mode>
U16_INLINE LinearEntry linear_entry(const Span& s, uint64_t count) {
    LinearEntry e;
    __m128 o = s.origin;
    if constexpr (mode == Mode::Edge) o = _mm_min_ps(o, _mm_set1_ps(1073741824.0f));
    const __m128i dint = _mm_cvtps_epi32(s.step);
    const __m128 whole = _mm_cmpeq_ps(_mm_cvtepi32_ps(dint), s.step);
    // DriftGuard: the origin's fraction (less 0.5) stays below 1 - |last| x 2^-23.
    const int32_t last = static_cast<int32_t>(static_cast<uint32_t>(s.start) +
                                              static_cast<uint32_t>(count) - 1u);
    const float lim = 1.0f - std::fabs(static_cast<float>(last) * 1.1920928955078125e-07f);
    const __m128 t = _mm_add_ps(o, _mm_set1_ps(-0.5f));
    const __m128 f = floor_ps(t);
    const __m128 w = _mm_sub_ps(t, f);
    const __m128 guard = _mm_cmplt_ps(w, _mm_set1_ps(lim));
    const int sel = _mm_movemask_ps(_mm_and_ps(whole, guard));
    const __m128i i0 = _mm_cvttps_epi32(f);
    const __m128i i1 = _mm_sub_epi32(i0, _mm_castps_si128(_mm_cmpneq_ps(f, t)));
    const __m128i m = _mm_load_si128(reinterpret_cast<const __m128i*>(s.d->maxIndex));
    e.o[0] = lane_f<0>(o), e.o[1] = lane_f<1>(o);
    e.step[0] = lane_f<0>(s.step), e.step[1] = lane_f<1>(s.step);
    e.dint[0] = lane_i32<0>(dint), e.dint[1] = lane_i32<1>(dint);
    e.selected[0] = sel & 1, e.selected[1] = (sel & 2) != 0;
    e.w[0] = lane_f<0>(w), e.w[1] = lane_f<1>(w);
    e.i0[0] = lane_i32<0>(i0), e.i0[1] = lane_i32<1>(i0);
    e.i1[0] = lane_i32<0>(i1), e.i1[1] = lane_i32<1>(i1);
    for (int a = 0; a < 2; ++a) {
        e.centre[a] = e.i0[a] == e.i1[a];
        e.first[a] = static_cast<int32_t>(static_cast<uint32_t>(e.i0[a]) +
                                          static_cast<uint32_t>(e.dint[a]) * static_cast<uint32_t>(s.start));
    }
    e.width = lane_i32<0>(m) + 1;
    e.height = lane_i32<1>(m) + 1;
    return e;
}

// The 64-bit gate of the whole-texel paths: every element index start + n (n < 4 groups) and
// every column and row index i0 + dint (start + n), plus one, lie inside the signed 32-bit range.
U16_INLINE bool indices_fit(const Span& s, const LinearEntry& e) {
    constexpr int64_t kLo = INT32_MIN + 8, kHi = INT32_MAX - 8;
    if (s.groups > (uint64_t{1} << 28)) return false;
    const int64_t n0 = s.start, n1 = int64_t{s.start} + 4 * static_cast<int64_t>(s.groups) - 1;
    if (n1 > kHi) return false;
    for (int a = 0; a < 2; ++a) {
        const int64_t p = e.i0[a] + int64_t{e.dint[a]} * n0;
        const int64_t q = e.i0[a] + int64_t{e.dint[a]} * n1;
        if (e.i0[a] < kLo || e.i0[a] > kHi || p < kLo || p > kHi || q < kLo || q > kHi) return false;
    }
    return true;
}

// ---- the general path: the four-lane read's gather arithmetic, inline, for every group ----
template <Mode mode>
U16_INLINE Planes gather_group(const Span& s, const Frame<true>& f, __m128 x, __m128 y) {
    constexpr Sampler smp{mode == Mode::Edge ? 18u : 17u};
    const __m128 size = _mm_load_ps(s.d->size);
    const __m128i m = _mm_load_si128(reinterpret_cast<const __m128i*>(s.d->maxIndex));
    const LinearAxes ax = linear_axes<smp>(x, _mm_shuffle_ps(size, size, 0x00), broadcast<0>(m));
    const LinearAxes ay = linear_axes<smp>(y, _mm_shuffle_ps(size, size, 0x55), broadcast<1>(m));
    if constexpr (mode == Mode::Border) {
        // A lane is wholly outside when both its columns or both its rows are: a group of such
        // lanes is the border colour and reads nothing.
        if (((ax.out0 & ax.out1) | (ay.out0 & ay.out1)) == 0xF) return zero_planes();
        if (ax.out0 | ax.out1 | ay.out0 | ay.out1) return lanes::gather_bilinear<true>(f, ax, ay);
    }
    return lanes::gather_bilinear<false>(f, ax, ay);
}

template <Mode mode>
U16_INLINE void general_path(const Span& s, const LinearEntry& e, uint64_t from) {
    const Frame<true> f(s.d);
    __m128 idx = index_of(s, from);
    for (uint64_t g = from; g < s.groups; ++g) {
        store(s, g, gather_group<mode>(s, f, along(e.o[0], e.step[0], idx), along(e.o[1], e.step[1], idx)));
        idx = next_index(s, idx);
    }
}

// The one-pixel read of the same setting at (x, y).
template <Mode mode>
U16_INLINE __m128 one_pixel(const Span& s, float x, float y) {
    const __m128 c = _mm_setr_ps(x, y, 0.0f, 0.0f);
    return linear::read_linear_2d<Sampler{mode == Mode::Edge ? 18u : 17u}>(s.d, c);
}

// The four-lane read for group g of a whole-step path, from the integer element index.
template <Mode mode>
U16_INLINE Planes crossing(const Span& s, const LinearEntry& e, uint64_t g, bool fixed_row) {
    const __m128 idx = index_of(s, g);
    const __m128 x = along(e.o[0], e.step[0], idx);
    const __m128 y = fixed_row ? splat_f(e.o[1]) : along(e.o[1], e.step[1], idx);
    return read4<mode == Mode::Edge ? 18u : 17u>(s, x, y);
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
    if (d == 1) return run4(f, a);
    if (d == -1) return reverse(run4(f, a - 18));
    const intptr_t st = intptr_t{d} * 6;
    return texels4(f, a, a + st, a + 2 * st, a + 3 * st);
}

U16_INLINE Planes raw_row(const Frame<true>& f, uintptr_t a, int32_t d, __m128 wx) {
    const intptr_t st = intptr_t{d} * 6;
    const Raw l = raw4(a, a + st, a + 2 * st, a + 3 * st);
    const Raw r = raw4(a + 6, a + st + 6, a + 2 * st + 6, a + 3 * st + 6);
    return {_mm_mul_ps(lerp(l.r, r.r, wx), f.scale), _mm_mul_ps(lerp(l.g, r.g, wx), f.scale),
            _mm_mul_ps(lerp(l.b, r.b, wx), f.scale), f.alpha_plane()};
}

}  // namespace u16::U16_NS::span_planes

namespace u16::U16_NS::span_planes {

// The texel of column c in the row whose texel 0 is at `row`: scaled, lane 0 (the other lanes
// hold the same texel).
U16_INLINE Planes texel_at(const Frame<true>& f, uintptr_t row, int64_t c) {
    const uintptr_t a = row + static_cast<uintptr_t>(c * 6);
    return texels4(f, a, a, a, a);
}

// One row of a row run's interior: the value of every group in [from, to) on the row whose
// texel 0 is at `row`, handed to `put(g, planes)`. The sliding forms carry one block of four
// scaled texels from group to group; the neighbour past the block comes from the next block,
// or is read alone, or past the row's end is the row's outermost texel (clamp to edge) or the
// border colour (clamp to border).
template <Mode mode, class Put>
U16_INLINE void row_values(const Frame<true>& f, const RowRun& rr, uintptr_t row,
                                int64_t x_from, uint64_t from, uint64_t to, Put&& put) {
    const int32_t d = rr.d;
    int64_t x = x_from;
    if (rr.form == RowForm::Centre) {
        for (uint64_t g = from; g < to; ++g, x += 4 * d)
            put(g, centre_row(f, row + static_cast<uintptr_t>(x * 6), d));
        return;
    }
    if (rr.form == RowForm::Raw) {
        for (uint64_t g = from; g < to; ++g, x += 4 * d)
            put(g, raw_row(f, row + static_cast<uintptr_t>(x * 6), d, rr.wx));
        return;
    }
    if (d > 0) {
        Planes cur = run4(f, row + static_cast<uintptr_t>(x * 6));
        for (uint64_t g = from; g < to; ++g, x += 4) {
            Planes next;
            if (g + 1 < to) {
                next = run4(f, row + static_cast<uintptr_t>((x + 4) * 6));
            } else if (x + 4 < rr.width) {
                next = texel_at(f, row, x + 4);
            } else if constexpr (mode == Mode::Edge) {
                next = {_mm_shuffle_ps(cur.r, cur.r, 0xFF), _mm_shuffle_ps(cur.g, cur.g, 0xFF),
                        _mm_shuffle_ps(cur.b, cur.b, 0xFF), _mm_shuffle_ps(cur.a, cur.a, 0xFF)};
            } else {
                next = zero_planes();
            }
            put(g, lerp_planes(cur, shift_in(cur, next), rr.wx));
            cur = next;
        }
    } else {
        // Lanes hold the second columns x + 1, x, x - 1, x - 2; the first columns are the same
        // block shifted by one lane, with column x - 3 entering lane 3.
        auto block = [&](int64_t c) U16_ALWAYS_INLINE {
            return reverse(run4(f, row + static_cast<uintptr_t>((c - 3) * 6)));
        };
        Planes cur = block(x + 1);
        for (uint64_t g = from; g < to; ++g, x -= 4) {
            Planes next;
            if (g + 1 < to) {
                next = block(x - 3);
            } else if (x - 3 >= 0) {
                next = texel_at(f, row, x - 3);
            } else if constexpr (mode == Mode::Edge) {
                next = {_mm_shuffle_ps(cur.r, cur.r, 0xFF), _mm_shuffle_ps(cur.g, cur.g, 0xFF),
                        _mm_shuffle_ps(cur.b, cur.b, 0xFF), _mm_shuffle_ps(cur.a, cur.a, 0xFF)};
            } else {
                next = zero_planes();
            }
            put(g, lerp_planes(shift_in(cur, next), cur, rr.wx));
            cur = next;
        }
    }
}

template <Mode mode>
U16_INLINE void row_runs(const Span& s, const LinearEntry& e) {
    const Frame<true> f(s.d);
    const int32_t d = e.dint[0];
    const int64_t e1 = e.centre[0] ? 0 : 1;
    const int64_t W = e.width;
    const uint64_t G = s.groups;
    auto X = [&](uint64_t g) U16_ALWAYS_INLINE {
        return int64_t{e.first[0]} + int64_t{d} * 4 * static_cast<int64_t>(g);
    };
    auto X3 = [&](uint64_t g) U16_ALWAYS_INLINE { return X(g) + 3 * int64_t{d}; };
    auto interior = [&](uint64_t g) U16_ALWAYS_INLINE {
        return d > 0 ? X3(g) + e1 < W : X3(g) >= 0;
    };
    // The value of an EdgeRun: the one-pixel read at the run's first element, or the border.
    auto edge_value = [&](uint64_t g) U16_ALWAYS_INLINE {
        if constexpr (mode == Mode::Edge) {
            const float i = static_cast<float>(
                static_cast<int32_t>(static_cast<uint32_t>(s.start) + 4u * static_cast<uint32_t>(g)));
            return splat(one_pixel<mode>(s, e.o[0] + e.step[0] * i, e.o[1]));
        } else {
            (void)g;
            return zero_planes();
        }
    };

    uint64_t g = 0;
    // Leading EdgeRun and CrossingGroup.
    if (d > 0) {
        if (G > 0 && X3(0) + e1 < 0) {
            const Planes v = edge_value(0);
            while (g < G && X3(g) + e1 < 0) store(s, g++, v);
        }
        if (g < G && W > 0 && X(g) < 0) store(s, g, crossing<mode>(s, e, g, true)), ++g;
    } else {
        if (G > 0 && X3(0) >= W) {
            const Planes v = edge_value(0);
            while (g < G && X3(g) >= W) store(s, g++, v);
        }
        if (g < G && W > 0 && X(g) + e1 >= W) store(s, g, crossing<mode>(s, e, g, true)), ++g;
    }

    // Interior: the rows, the form, and the groups it writes.
    if (g < G && interior(g)) {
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
        const uint64_t f0 = g;
        uint64_t end = f0 + 1;
        const bool fadeOnly = mode == Mode::Border && two && !bottomInside;
        if (rr.form == RowForm::Slide && !fadeOnly) {
            if (d > 0) {
                while (end < G && X3(end) + 1 <= W) ++end;
            } else {
                while (end < G && interior(end)) ++end;
                // The kept group of the last two-group step may reach column -1.
                if (end < G && X3(end) == -1 && end - f0 >= 2 && ((end - f0) & 1) == 0) ++end;
            }
        } else {
            while (end < G && interior(end)) ++end;
        }
        const uintptr_t rowTop = data_of(s.d) + static_cast<uintptr_t>(int64_t{top} * s.d->rowPitch);
        const uintptr_t rowBottom = rowTop + static_cast<uintptr_t>(s.d->rowPitch);
        const int64_t x0 = X(f0);
        if (!two) {
            row_values<mode>(f, rr, rowTop, x0, f0, end, [&](uint64_t gg, const Planes& t) {
                store(s, gg, t);
            });
        } else if (!topInside) {
            // The row above the image is the border: 0 + wy (bottom - 0).
            row_values<mode>(f, rr, rowBottom, x0, f0, end, [&](uint64_t gg, const Planes& b) {
                store(s, gg, lerp_planes(zero_planes(), b, rr.wy));
            });
        } else if (!bottomInside) {
            row_values<mode>(f, rr, rowTop, x0, f0, end, [&](uint64_t gg, const Planes& t) {
                store(s, gg, fade(t, rr.wy));
            });
        } else {
            // Both rows at once: the same bits as storing the top row and blending the bottom
            // row into it afterwards.
            row_values<mode>(f, rr, rowTop, x0, f0, end, [&](uint64_t gg, const Planes& t) {
                store(s, gg, t);
            });
            row_values<mode>(f, rr, rowBottom, x0, f0, end, [&](uint64_t gg, const Planes& b) {
                const Planes t{_mm_load_ps(s.out.r + 4 * gg), _mm_load_ps(s.out.g + 4 * gg),
                               _mm_load_ps(s.out.b + 4 * gg), _mm_load_ps(s.out.a + 4 * gg)};
                store(s, gg, lerp_planes(t, b, rr.wy));
            });
        }
        g = end;
    }

    // Trailing CrossingGroup and EdgeRun.
    if (d > 0) {
        if (g < G && W > 0 && X(g) < W) store(s, g, crossing<mode>(s, e, g, true)), ++g;
    } else {
        if (g < G && W > 0 && X(g) + e1 >= 0) store(s, g, crossing<mode>(s, e, g, true)), ++g;
    }
    if (g < G) store_run(s, g, G, edge_value(g));
}

// ---- whole steps with dy != 0: head, interior, tail ----
template <Mode mode>
U16_INLINE void sloped(const Span& s, const LinearEntry& e) {
    const Frame<true> f(s.d);
    const int64_t dx = e.dint[0], dy = e.dint[1];
    const int64_t ex = e.centre[0] ? 0 : 1, ey = e.centre[1] ? 0 : 1;
    const int64_t W = e.width, H = e.height;
    const uint64_t G = s.groups;
    const int kind = (dx < 0 ? 1 : 0) + (dy < 0 ? 2 : 0);
    auto L = [&](uint64_t g, int k) U16_ALWAYS_INLINE {
        return int64_t{e.first[0]} + dx * (4 * static_cast<int64_t>(g) + k);
    };
    auto T = [&](uint64_t g, int k) U16_ALWAYS_INLINE {
        return int64_t{e.first[1]} + dy * (4 * static_cast<int64_t>(g) + k);
    };
    // Lane 3 of group g lies wholly beyond the edges the line comes from (border zeros).
    auto zero1 = [&](uint64_t g) U16_ALWAYS_INLINE {
        return dy > 0 ? T(g, 3) + ey < 0 : T(g, 3) >= H;
    };
    auto zero2 = [&](uint64_t g) U16_ALWAYS_INLINE {
        return dx >= 0 ? L(g, 3) + ex < 0 : L(g, 3) >= W;
    };
    auto head = [&](uint64_t g) U16_ALWAYS_INLINE {
        const int64_t l = L(g, 0), t = T(g, 0);
        const bool hx = dx >= 0 ? l < 0 : l + ex >= W;
        const bool hy = dy > 0 ? t < 0 : t + ey >= H;
        return hx || hy;
    };
    auto inner = [&](uint64_t g) U16_ALWAYS_INLINE {
        const int64_t l = L(g, 3), t = T(g, 3);
        const bool ix = dx >= 0 ? l + ex < W : l >= 0;
        const bool iy = dy > 0 ? t + ey < H : t >= 0;
        return ix && iy;
    };
    auto tail = [&](uint64_t g) U16_ALWAYS_INLINE {
        const int64_t l = L(g, 0), t = T(g, 0);
        const bool tx = dx >= 0 ? l < W : l + ex >= 0;
        const bool ty = dy > 0 ? t < H : t + ey >= 0;
        return tx || ty;
    };
    const bool runs = (kind & 1) == 0;  // dx >= 0: the head and the tail are loops
    uint64_t g = 0;
    if constexpr (mode == Mode::Border) {
        while (g < G && zero1(g)) store(s, g++, zero_planes());
        while (g < G && zero2(g)) store(s, g++, zero_planes());
        if (runs) {
            while (g < G && head(g)) store(s, g, crossing<mode>(s, e, g, false)), ++g;
        } else if (g < G && head(g)) {
            store(s, g, crossing<mode>(s, e, g, false)), ++g;
        }
    } else {
        while (g < G && head(g)) store(s, g, crossing<mode>(s, e, g, false)), ++g;
    }
    if (g < G && inner(g)) {
        const uintptr_t data = data_of(s.d);
        const int64_t pitch = s.d->rowPitch;
        const __m128 wx = splat_f(e.w[0]), wy = splat_f(e.w[1]);
        auto row_value = [&](uint64_t gg, int64_t below) U16_ALWAYS_INLINE {
            uintptr_t a[4];
            for (int k = 0; k < 4; ++k)
                a[k] = data + static_cast<uintptr_t>((T(gg, k) + below) * pitch + L(gg, k) * 6);
            if (ex == 0) return texels4(f, a[0], a[1], a[2], a[3]);
            const Raw l = raw4(a[0], a[1], a[2], a[3]);
            const Raw r = raw4(a[0] + 6, a[1] + 6, a[2] + 6, a[3] + 6);
            return Planes{_mm_mul_ps(lerp(l.r, r.r, wx), f.scale), _mm_mul_ps(lerp(l.g, r.g, wx), f.scale),
                          _mm_mul_ps(lerp(l.b, r.b, wx), f.scale), f.alpha_plane()};
        };
        do {
            Planes v = row_value(g, 0);
            if (ey) v = lerp_planes(v, row_value(g, 1), wy);
            store(s, g, v);
            ++g;
        } while (g < G && inner(g));
    }
    if constexpr (mode == Mode::Border) {
        if (runs) {
            while (g < G && tail(g)) store(s, g, crossing<mode>(s, e, g, false)), ++g;
        } else if (g < G && tail(g)) {
            store(s, g, crossing<mode>(s, e, g, false)), ++g;
        }
        store_run(s, g, G, zero_planes());
    } else {
        for (; g < G; ++g) store(s, g, crossing<mode>(s, e, g, false));
    }
}

// ---- fractional x step on a fixed row pair inside the image ----
// Every lane test counts a NaN coordinate as touching the edge, so a NaN never reaches the
// interior's addressing; such groups go through the four-lane read.
template <Mode mode>
U16_INLINE void fixed_rows(const Span& s, const LinearEntry& e) {
    constexpr unsigned kS = mode == Mode::Edge ? 18u : 17u;
    const Frame<true> f(s.d);
    const uint64_t G = s.groups;
    const bool left = !(e.step[0] >= 0.0f);  // dx < 0 (or NaN) walks left; -0.0 walks right
    const __m128 half = slot_ps(s.rc, rc::kHalf);
    const __m128 maxX = _mm_set1_ps(static_cast<float>(s.d->maxIndex[0]));
    const __m128 sizeX = _mm_set1_ps(s.d->size[0]);
    const __m128 y = splat_f(e.o[1]);
    auto none = [](__m128 m) U16_ALWAYS_INLINE { return _mm_movemask_ps(m) == 0; };
    auto every = [](__m128 m) U16_ALWAYS_INLINE { return _mm_movemask_ps(m) == 0xF; };
    // Lanes whose texels lie wholly inside the row: 0.5 <= x and x - 0.5 <= maxIndex.
    auto inside = [&](__m128 x) U16_ALWAYS_INLINE {
        return _mm_and_ps(_mm_cmpge_ps(x, half), _mm_cmple_ps(_mm_sub_ps(x, half), maxX));
    };
    // Lanes that have not passed the far edge yet.
    auto before_far = [&](__m128 x) U16_ALWAYS_INLINE {
        return left ? _mm_cmpge_ps(x, half) : _mm_cmple_ps(_mm_sub_ps(x, half), maxX);
    };
    uint64_t g = 0;
    __m128 idx = index_of(s, 0);
    auto x_of = [&](__m128 i) U16_ALWAYS_INLINE { return along(e.o[0], e.step[0], i); };
    if constexpr (mode == Mode::Border) {
        // Groups wholly beside the row on the side the line comes from.
        for (; g < G; ++g, idx = next_index(s, idx)) {
            const __m128 x = x_of(idx);
            const __m128 out = left ? _mm_cmple_ps(sizeX, _mm_sub_ps(x, half))
                                    : _mm_cmple_ps(x, _mm_xor_ps(half, sign_bits()));
            if (!every(out)) break;
            store(s, g, zero_planes());
        }
    }
    for (; g < G; ++g, idx = next_index(s, idx)) {
        const __m128 x = x_of(idx);
        if (every(inside(x))) break;
        store(s, g, read4<kS>(s, x, y));
    }
    for (; g < G; ++g, idx = next_index(s, idx)) {
        const __m128 x = x_of(idx);
        if (!every(before_far(x))) break;
        store(s, g, gather_group<mode>(s, f, x, y));
    }
    for (; g < G; ++g, idx = next_index(s, idx)) {
        const __m128 x = x_of(idx);
        if constexpr (mode == Mode::Border) {
            // Wholly past the far side: this and every later group is the border.
            const __m128 out = left ? _mm_cmple_ps(x, _mm_xor_ps(half, sign_bits()))
                                    : _mm_cmple_ps(sizeX, _mm_sub_ps(x, half));
            if (every(out)) break;
        }
        store(s, g, read4<kS>(s, x, y));
    }
    store_run(s, g, G, zero_planes());
    (void)none;
}

// ---- the member ----
template <Mode mode>
U16_INLINE void linear_span(const Span& s, uint64_t count) {
    if constexpr (mode == Mode::Border) {
        // The whole span outside the image, judged on x and y alone from its two end samples:
        // hi <= -0.5 or size <= lo - 0.5 on either axis.
        const int32_t last = static_cast<int32_t>(static_cast<uint32_t>(s.start) +
                                                  static_cast<uint32_t>(count) - 1u);
        const __m128 first = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(static_cast<float>(s.start)), s.step), s.origin);
        const __m128 end = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(static_cast<float>(last)), s.step), s.origin);
        const __m128 hi = _mm_max_ps(first, end), lo = _mm_min_ps(first, end);
        const __m128 half = slot_ps(s.rc, rc::kHalf);
        const __m128 out = _mm_or_ps(_mm_cmple_ps(hi, _mm_xor_ps(half, sign_bits())),
                                     _mm_cmple_ps(_mm_load_ps(s.d->size), _mm_sub_ps(lo, half)));
        if (_mm_movemask_ps(out) & 0x3) {
            store_run(s, 0, s.groups, zero_planes());
            return;
        }
    }
    const LinearEntry e = linear_entry<mode>(s, count);
    if (!e.selected[1]) return general_path<mode>(s, e, 0);
    if (!e.selected[0]) {
        if (e.step[1] == 0.0f && e.i0[1] >= 0 && e.i1[1] <= e.height - 1) return fixed_rows<mode>(s, e);
        return general_path<mode>(s, e, 0);
    }
    if (e.step[1] == 0.0f && e.dint[0] == 0) {
        return store_run(s, 0, s.groups, splat(one_pixel<mode>(s, e.o[0], e.o[1])));
    }
    if (!indices_fit(s, e)) return general_path<mode>(s, e, 0);
    if (e.step[1] != 0.0f) return sloped<mode>(s, e);
    row_runs<mode>(s, e);
}

}  // namespace u16::U16_NS::span_planes
