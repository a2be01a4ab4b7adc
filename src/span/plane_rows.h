// The channel-plane layout's interiors of the whole-texel paths: the texels of a group read as
// runs or one by one, sorted into scaled planes, and each group's rows handed on together so that
// a blend of two rows keeps both in registers.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "common/coord.h"
#include "common/records.h"
#include "common/simd.h"
#include "common/texel.h"
#include "fetch/frame.h"
#include "fetch/gather.h"
#include "fetch/run.h"
#include "span/walk.h"

namespace u16::U16_NS::span {

U16_INLINE Planes zero_planes() {
    const __m128 z = _mm_setzero_ps();
    return {z, z, z, z};
}

// Four texels at any addresses: their six bytes each, as scaled planes with alpha 65535 x scale.
U16_INLINE Planes texels4(const Frame<true>& f, uintptr_t a0, uintptr_t a1, uintptr_t a2, uintptr_t a3) {
    const __m128i alpha = _mm_setr_epi32(0, static_cast<int>(0xFFFF0000u), 0, static_cast<int>(0xFFFF0000u));
    const __m128i pa = _mm_unpacklo_epi64(load_texel_words(a0), load_texel_words(a1));
    const __m128i pb = _mm_unpacklo_epi64(load_texel_words(a2), load_texel_words(a3));
    return split_pairs(f, _mm_or_si128(pa, alpha), _mm_or_si128(pb, alpha));
}

// The stored values of four texels as unscaled float planes r, g, b.
struct RawPlanes {
    __m128 r, g, b;
};
U16_INLINE RawPlanes raw4(uintptr_t a0, uintptr_t a1, uintptr_t a2, uintptr_t a3) {
    const __m128i pa = _mm_unpacklo_epi64(load_texel_words(a0), load_texel_words(a1));
    const __m128i pb = _mm_unpacklo_epi64(load_texel_words(a2), load_texel_words(a3));
    const __m128i mask = _mm_set1_epi32(static_cast<int>(0xFFFF0000u));
    const __m128 loA = _mm_cvtepi32_ps(_mm_andnot_si128(mask, pa));  // r b r b
    const __m128 loB = _mm_cvtepi32_ps(_mm_andnot_si128(mask, pb));
    const __m128 hiA = _mm_cvtepi32_ps(_mm_srli_epi32(pa, 16));      // g . g .
    const __m128 hiB = _mm_cvtepi32_ps(_mm_srli_epi32(pb, 16));
    return {_mm_shuffle_ps(loA, loB, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(hiA, hiB, _MM_SHUFFLE(2, 0, 2, 0)),
            _mm_shuffle_ps(loA, loB, _MM_SHUFFLE(3, 1, 3, 1))};
}

// Four consecutive texels at a (exactly the bytes a .. a + 23), scaled, lane k = texel k (with
// Reverse, texel 3 - k), alpha from the constant block.
template <bool Reverse = false>
U16_INLINE Planes run4_planes(const Frame<true>& f, uintptr_t a) {
    __m128i r, g, b;
    run4_words<Reverse>(a, r, g, b);
    return {_mm_mul_ps(_mm_cvtepi32_ps(r), f.scale), _mm_mul_ps(_mm_cvtepi32_ps(g), f.scale),
            _mm_mul_ps(_mm_cvtepi32_ps(b), f.scale), f.alpha_plane()};
}

// Lane k = the pair at a + k stride and 6 bytes on, blended on the stored values, then scaled;
// alpha 1.0.
U16_INLINE Planes raw_pairs(const Frame<true>& f, uintptr_t a, int64_t stride, __m128 wx) {
    const uintptr_t s = static_cast<uintptr_t>(stride);
    const RawPlanes l = raw4(a, a + s, a + 2 * s, a + 3 * s);
    const RawPlanes r = raw4(a + 6, a + s + 6, a + 2 * s + 6, a + 3 * s + 6);
    return {_mm_mul_ps(lerp(l.r, r.r, wx), f.scale), _mm_mul_ps(lerp(l.g, r.g, wx), f.scale),
            _mm_mul_ps(lerp(l.b, r.b, wx), f.scale), f.alpha_plane()};
}

// Lane k = the texel at a + k stride, scaled: one run where the lanes are adjacent.
template <InteriorForm F>
U16_INLINE Planes centre_planes(const Frame<true>& f, uintptr_t a, int64_t stride) {
    if constexpr (F == InteriorForm::Run) {
        return run4_planes(f, a);
    } else if constexpr (F == InteriorForm::RunLeftward) {
        return run4_planes<true>(f, a - 18);
    } else {
        const uintptr_t s = static_cast<uintptr_t>(stride);
        return texels4(f, a, a + s, a + 2 * s, a + 3 * s);
    }
}

// The texel at a (its six bytes) in lane 0 of each plane, scaled: the neighbour a sliding blend
// takes from the next block, which only lane 0 of it enters.
U16_INLINE Planes neighbour_planes(const Frame<true>& f, uintptr_t a) {
    const __m128 v = _mm_mul_ps(_mm_cvtepi32_ps(widen_words(load_texel_words(a))), f.scale);
    return {v, broadcast<1>(v), broadcast<2>(v), f.alpha_plane()};
}

// p - w p on every plane: a row blended with a border row below it.
U16_INLINE Planes fade(const Planes& p, __m128 w) {
    return {_mm_sub_ps(p.r, _mm_mul_ps(w, p.r)), _mm_sub_ps(p.g, _mm_mul_ps(w, p.g)),
            _mm_sub_ps(p.b, _mm_mul_ps(w, p.b)), _mm_sub_ps(p.a, _mm_mul_ps(w, p.a))};
}

// The interiors below hand the value of every group on N rows (one, or the two rows of a blend)
// together to put(g, values); lane 0's first texel of group g0 on row j lies at p[j], and width
// is the row's.

// ---- the stepped forms (Run, RunLeftward, Texel, Pair): each group's lanes read by themselves ----
template <InteriorForm F, int N, class Put>
U16_INLINE void stepped_rows(const Frame<true>& f, const Interior& in, const uintptr_t (&p)[N], Put&& put) {
    const __m128 wx = _mm_set1_ps(in.wx);
    Planes v[N];
    uintptr_t a[N];
    for (int j = 0; j < N; ++j) a[j] = p[j];
    const uintptr_t groupStride = static_cast<uintptr_t>(4 * in.stride);
    for (uint64_t g = in.g0; g < in.g1; ++g) {
#pragma GCC unroll 2
        for (int j = 0; j < N; ++j) {
            if constexpr (F == InteriorForm::Pair) v[j] = raw_pairs(f, a[j], in.stride, wx);
            else v[j] = centre_planes<F>(f, a[j], in.stride);
            a[j] += groupStride;
        }
        put(g, v);
    }
}

// ---- the sliding forms: steps of +-1, blended ----
// They carry one block of four scaled texels per row from group to group. Walking rightward a
// block holds columns x .. x + 3; walking leftward the second columns x + 1, x, x - 1, x - 2,
// whose first columns are the same block shifted by one lane with column x - 3 entering lane 3.
// A group's value comes from its block c and the next block n; the neighbour past the last
// group's block is read alone, or past the row's end is the row's outermost texel (clamp to
// edge) or the border colour (clamp to border).

// Bytes from one group's block to the next.
template <bool Leftward>
inline constexpr intptr_t kSlideGroup = Leftward ? -24 : 24;

template <bool Leftward>
U16_INLINE Planes slide_block(const Frame<true>& f, uintptr_t at) {
    return Leftward ? run4_planes<true>(f, at - 12) : run4_planes(f, at);
}

// Every block's alpha is the constant block's 1.0, taken from there rather than carried; it
// fades only where the neighbour past the row is the border.
template <bool Leftward, Mode M>
U16_INLINE Planes slide_blend(const Frame<true>& f, const Planes& c, const Planes& n, __m128 wx, bool border) {
    const __m128 sr = shift_in_ps(c.r, n.r), sg = shift_in_ps(c.g, n.g), sb = shift_in_ps(c.b, n.b);
    const __m128 one = f.alpha_plane();
    Planes out = Leftward ? Planes{lerp(sr, c.r, wx), lerp(sg, c.g, wx), lerp(sb, c.b, wx), one}
                          : Planes{lerp(c.r, sr, wx), lerp(c.g, sg, wx), lerp(c.b, sb, wx), one};
    if (M == Mode::Border && border) {
        const __m128 sa = shift_in_ps(c.a, n.a);
        out.a = Leftward ? lerp(sa, c.a, wx) : lerp(c.a, sa, wx);
    }
    return out;
}

// The neighbour one texel past the row: the row's outermost texel, lane 3 of the block (clamp to
// edge), or the border colour.
template <Mode M>
U16_INLINE Planes past_row(const Planes& cur) {
    if constexpr (M == Mode::Edge) {
        return Planes{broadcast<3>(cur.r), broadcast<3>(cur.g), broadcast<3>(cur.b), broadcast<3>(cur.a)};
    } else {
        (void)cur;
        return zero_planes();
    }
}

// The last group, g, lane 0's first column x, its blocks cur on each row at a: its neighbour is
// read alone, or lies past the row's end.
template <bool Leftward, Mode M, int N, class Put>
U16_INLINE void slide_last_group(const Frame<true>& f, uint64_t g, int64_t x, int64_t width, const uintptr_t (&a)[N],
                                 const Planes (&cur)[N], __m128 wx, Planes (&v)[N], Put& put) {
    const int64_t past = Leftward ? x - 3 : x + 4;
    const bool inRow = Leftward ? past >= 0 : past < width;
    const intptr_t toPast = Leftward ? -18 : 24;
#pragma GCC unroll 2
    for (int j = 0; j < N; ++j) {
        const uintptr_t t = a[j] + static_cast<uintptr_t>(toPast);
        v[j] = slide_blend<Leftward, M>(f, cur[j], inRow ? neighbour_planes(f, t) : past_row<M>(cur[j]), wx, !inRow);
    }
    put(g, v);
}

// One row.
template <bool Leftward, Mode M, class Put>
U16_INLINE void slide_row(const Frame<true>& f, const Interior& in, int64_t width, const uintptr_t (&p)[1],
                          Put&& put) {
    const __m128 wx = _mm_set1_ps(in.wx);
    Planes v[1];
    uintptr_t a[1] = {p[0]};
    if (in.g0 >= in.g1) return;
    int64_t x = in.column;
    uint64_t g = in.g0;
    Planes cur[1];
    cur[0] = slide_block<Leftward>(f, a[0]);
    // Every group but the last: the next block lies inside the row.
    for (; g + 1 < in.g1; ++g, x += Leftward ? -4 : 4, a[0] += kSlideGroup<Leftward>) {
        const Planes n = slide_block<Leftward>(f, a[0] + kSlideGroup<Leftward>);
        v[0] = slide_blend<Leftward, M>(f, cur[0], n, wx, false);
        cur[0] = n;
        put(g, v);
    }
    slide_last_group<Leftward, M>(f, g, x, width, a, cur, wx, v, put);
}

// Both rows at once: the first row's block in the low half of a pair, the second row's in the
// high half, and the same operations on each lane as slide_row. The word pairs of both rows'
// blocks are sorted first and split one channel at a time; each channel is blended and handed on
// before the next one is formed, so few values are live at once.
template <bool Leftward, Mode M, class Put>
U16_INLINE void slide_row_pair(const Frame<true>& f, const Interior& in, int64_t width, const uintptr_t (&p)[2],
                               Put&& put) {
    const __m128 wx = _mm_set1_ps(in.wx);
    Planes v[2];
    uintptr_t a[2];
    for (int j = 0; j < 2; ++j) a[j] = p[j];
    if (in.g0 >= in.g1) return;
    int64_t x = in.column;
    uint64_t g = in.g0;
    Planes cur[2];
    struct Wide {
        Pair r, g, b;
    };
    const Pair scale = pair_of(f.scale, f.scale), wx2 = pair_of(wx, wx);
    auto wide = [&](__m128i lo, __m128i hi) U16_ALWAYS_INLINE { return pair_mul(pair_from_int(lo, hi), scale); };
    auto pairs = [&](intptr_t off, WordPairs (&w)[2]) U16_ALWAYS_INLINE {
        w[0] = run4_word_pairs<Leftward>(a[0] + static_cast<uintptr_t>(off));
        w[1] = run4_word_pairs<Leftward>(a[1] + static_cast<uintptr_t>(off));
    };
    // One channel of the group from its block c and the next block's n; n becomes c.
    auto channel = [&](Pair& c, Pair n, __m128& top, __m128& bottom) U16_ALWAYS_INLINE {
        const Pair sh = pair_shift_in(c, n);
        const Pair b = Leftward ? pair_lerp(sh, c, wx2) : pair_lerp(c, sh, wx2);
        top = pair_lo(b);
        bottom = pair_hi(b);
        c = n;
    };
    // The block of this group, and of the next one: 24 bytes on, or 24 back.
    constexpr intptr_t kThis = Leftward ? -12 : 0, kNext = Leftward ? -36 : 24;
    WordPairs w[2];
    pairs(kThis, w);
    Wide c{wide(low_words(w[0].rg), low_words(w[1].rg)), wide(high_words(w[0].rg), high_words(w[1].rg)),
           wide(high_words(w[0].gb), high_words(w[1].gb))};
    const __m128 one = f.alpha_plane();
    v[0].a = v[1].a = one;
    for (; g + 1 < in.g1; ++g, x += Leftward ? -4 : 4, a[0] += kSlideGroup<Leftward>, a[1] += kSlideGroup<Leftward>) {
        pairs(kNext, w);
        channel(c.r, wide(low_words(w[0].rg), low_words(w[1].rg)), v[0].r, v[1].r);
        channel(c.g, wide(high_words(w[0].rg), high_words(w[1].rg)), v[0].g, v[1].g);
        channel(c.b, wide(high_words(w[0].gb), high_words(w[1].gb)), v[0].b, v[1].b);
        put(g, v);
    }
    cur[0] = {pair_lo(c.r), pair_lo(c.g), pair_lo(c.b), one};
    cur[1] = {pair_hi(c.r), pair_hi(c.g), pair_hi(c.b), one};
    slide_last_group<Leftward, M>(f, g, x, width, a, cur, wx, v, put);
}

// The interior in the form F on N rows.
template <InteriorForm F, Mode M, int N, class Put>
U16_INLINE void plane_rows(const Frame<true>& f, const Interior& in, int64_t width, const uintptr_t (&p)[N],
                           Put&& put) {
    constexpr bool leftward = F == InteriorForm::SlideLeftward;
    if constexpr (F != InteriorForm::Slide && F != InteriorForm::SlideLeftward) {
        stepped_rows<F>(f, in, p, put);
    } else if constexpr (N == 2) {
        slide_row_pair<leftward, M>(f, in, width, p, put);
    } else {
        slide_row<leftward, M>(f, in, width, p, put);
    }
}

}  // namespace u16::U16_NS::span
