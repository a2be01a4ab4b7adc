// The channel-plane layout of the span reads (transposed table): group g is one 16-byte vector at
// byte offset 16 g of each of the R, G, B and A arrays. What the paths leave to a layout (the
// hooks of SpanLayout, layout.h): how a group is stored, the run fills (the whole-span border
// with the block fills), the stores of a row of texel runs, the interiors of the whole-texel
// paths and whether a row run's interior also writes the group past it.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "common/fill.h"
#include "common/records.h"
#include "common/simd.h"
#include "fetch/frame.h"
#include "fetch/run.h"
#include "span/layout.h"
#include "span/plane_rows.h"
#include "span/walk.h"

namespace u16::U16_NS::span {

struct ChannelPlanes {
    static constexpr bool kTransposed = true;
    // The nearest row run adds 4.0 to x per group.
    static constexpr RowX kNearestRowX = RowX::Additive;

    float *r, *g, *b, *a;

    U16_INLINE void store(uint64_t k, const Quad& q) const {
        _mm_store_ps(r + 4 * k, q.v0);
        _mm_store_ps(g + 4 * k, q.v1);
        _mm_store_ps(b + 4 * k, q.v2);
        _mm_store_ps(a + 4 * k, q.v3);
    }
    U16_INLINE void store(uint64_t k, const Planes& p) const { store(k, Quad{p.r, p.g, p.b, p.a}); }
    // One pixel in every element of groups [k0, k1), each channel replicated into its plane. The
    // group index is opaque to the optimiser, so a run of groups stays vector stores instead of
    // becoming calls of memset.
    U16_INLINE void fill(uint64_t k0, uint64_t k1, __m128 pixel) const {
        const Quad q{broadcast<0>(pixel), broadcast<1>(pixel), broadcast<2>(pixel), broadcast<3>(pixel)};
        for (uint64_t k = k0; k < k1; ++k) {
            store(k, q);
            __asm__("" : "+r"(k));
        }
    }
    U16_INLINE void zero(uint64_t k0, uint64_t k1) const { fill(k0, k1, _mm_setzero_ps()); }
    // A span wholly on the border colour: the block fills, alpha by its 4-byte pattern.
    U16_INLINE void fill_border(uint64_t groups) const {
        const std::size_t bytes = static_cast<std::size_t>(groups) * 16;
        const uint32_t pattern = 0;  // +0.0
        fill_zero(r, bytes);
        fill_zero(g, bytes);
        fill_zero(b, bytes);
        fill_pattern4(a, &pattern, bytes);
    }

    // n groups of consecutive texels from at on (group j: the 24 bytes at at + 24 j), from group k
    // on. Two groups at a time: each plane's eight values are converted, scaled and stored as one
    // pair, the same bits and the same bytes as two groups of four.
    U16_INLINE void store_runs(const ImageDescriptor* d, uint64_t k, uintptr_t at, uint64_t n) const {
        const Frame<true> f(d);
        const Pair scale = pair_of(f.scale, f.scale);
        const Pair alpha = pair_of(f.alpha_plane(), f.alpha_plane());
        auto plane = [&](__m128i lo, __m128i hi) U16_ALWAYS_INLINE { return pair_mul(pair_from_int(lo, hi), scale); };
        const uint64_t end = k + n;
        for (; k + 2 <= end; k += 2, at += 48) {
            __m128i r0, g0, b0, r1, g1, b1;
            run4_words(at, r0, g0, b0);
            run4_words(at + 24, r1, g1, b1);
            pair_store_whole(r + 4 * k, plane(r0, r1));
            pair_store_whole(g + 4 * k, plane(g0, g1));
            pair_store_whole(b + 4 * k, plane(b0, b1));
            pair_store_whole(a + 4 * k, alpha);
        }
        if (k < end) store(k, run4_planes(f, at));
    }

    // Whether a row run's interior, groups [begin, end) of G, also takes group end (column(g): lane
    // 0's first column in group g; width: the row's). The +-1 sliding loops (plane_rows) take it
    // where its outermost lane reaches one texel past the row: that group's block is the row's
    // last four texels (leftward its first four), and the neighbour past the row is never read,
    // the loop supplies it (the row's outermost texel under clamp to edge, the border colour under
    // clamp to border). So the loop writes the group with the interior's weights, in place of the
    // four-lane read with each element's own weight, as the whole-pixel layout has it.
    // Forward: lane 3's second column is the width. Leftward: lane 3's first column is -1, and
    // only after an even run. This layout's results are those of a leftward walk in steps of two
    // groups from the interior's first, each step blending its two groups and keeping the block
    // after them for the next: the group past the row is written from that kept block, which
    // exists only when the run is a whole number of steps; after an odd run the walk ends inside
    // a step and the four-lane read takes the group. plane_rows goes one group at a time and could
    // take that group after any run, but which groups take the interior's value is part of the
    // results, so the count stays.
    // Not where a border row below fades the interior: the fade covers the interior alone.
    template <Mode M, class Column>
    static U16_INLINE bool writes_past_interior(const RowPair& rows, bool exactX, int32_t dx, uint64_t begin,
                                                uint64_t end, uint64_t G, int64_t width, const Column& column) {
        const bool fadeOnly = M == Mode::Border && rows.two && !rows.in1;
        const bool sliding = !exactX && (dx == 1 || dx == -1);
        // One return, at the end: the compiler weighs an early return as a rare path and would lay
        // the row run out otherwise.
        bool past = false;
        if (sliding && !fadeOnly && end < G) {
            const int64_t x3 = column(end) + 3 * int64_t{dx};
            const uint64_t run = end - begin;
            past = dx > 0 ? x3 + 1 == width : (x3 == -1 && run >= 2 && (run & 1) == 0);
        }
        return past;
    }

    // The interior of a whole-texel path in the form F: one row as it stands, a row blended
    // with a border row above or below it, or two rows blended in registers.
    template <InteriorForm F, Mode M>
    U16_INLINE void interior(const ImageDescriptor* d, const Interior& in) const {
        const Frame<true> f(d);
        const int64_t width = int64_t{d->maxIndex[0]} + 1;
        const __m128 wy = _mm_set1_ps(in.wy);
        const uintptr_t top = in.p, bottom = in.p + static_cast<uintptr_t>(d->rowPitch);
        if (!in.rows.two) {
            plane_rows<F, M, 1>(f, in, width, {top}, [&](uint64_t k, const Planes* t) { store(k, t[0]); });
        } else if (!in.rows.in0) {
            // The row above the image is the border: 0 + wy (bottom - 0).
            plane_rows<F, M, 1>(f, in, width, {bottom}, [&](uint64_t k, const Planes* v) {
                store(k, lerp_planes(zero_planes(), v[0], wy));
            });
        } else if (!in.rows.in1) {
            // The row below the image is the border: the top row fades by wy.
            plane_rows<F, M, 1>(f, in, width, {top}, [&](uint64_t k, const Planes* t) { store(k, fade(t[0], wy)); });
        } else {
            // Alpha depends on the columns alone, so both rows hold the same alpha and the blend
            // keeps the top row's.
            plane_rows<F, M, 2>(f, in, width, {top, bottom}, [&](uint64_t k, const Planes* v) {
                const Planes& t = v[0];
                const Planes& u = v[1];
                store(k, Planes{lerp(t.r, u.r, wy), lerp(t.g, u.g, wy), lerp(t.b, u.b, wy), t.a});
            });
        }
    }
};
static_assert(SpanLayout<ChannelPlanes>);

}  // namespace u16::U16_NS::span
