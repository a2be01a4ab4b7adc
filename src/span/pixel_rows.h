// The whole-pixel layout's interiors of the whole-texel paths: texels of one row (or of a line
// of rows at a fixed stride) read with a few wide loads that stay within the texels a group uses,
// converted to whole pixels with alpha 1.0. Both rows of a group are blended in registers and each
// pixel is stored once: the output is never read back.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "common/coord.h"
#include "common/records.h"
#include "common/simd.h"
#include "common/texel.h"
#include "fetch/frame.h"
#include "fetch/run.h"
#include "span/walk.h"

namespace u16::U16_NS::span {

// A texel's words as a pixel, scaled: r, g, b, and an alpha lane that finish_alpha settles (it
// is 1.0 already in the baseline copy). Every blend of the interiors runs on such values; the
// alpha becomes exactly 1.0 before a pixel is stored or blended with a border row.
U16_INLINE __m128 texel_value(__m128i words, __m128 scale) {
    return _mm_mul_ps(_mm_cvtepi32_ps(widen_words(words)), scale);
}
// The texel in the last six bytes of an 8-byte load: words 1..3.
U16_INLINE __m128i high_texel(uintptr_t a) { return _mm_srli_epi64(load8(a), 16); }

// Four consecutive texels at a (24 bytes, nothing beyond), alpha unsettled.
U16_INLINE Quad run4_values(uintptr_t a, __m128 scale) {
    return {texel_value(load8(a), scale), texel_value(load8(a + 6), scale),
            texel_value(load8(a + 12), scale), texel_value(high_texel(a + 16), scale)};
}
U16_INLINE Quad finish_quad(const Quad& q) {
    return {finish_alpha(q.v0), finish_alpha(q.v1), finish_alpha(q.v2), finish_alpha(q.v3)};
}
U16_INLINE Quad run4_pixels(uintptr_t a, __m128 scale) { return finish_quad(run4_values(a, scale)); }

// Two texels' words (8-byte units, the texel in the low six bytes) as a pair of pixels, scaled,
// alpha settled: one conversion and one product for both in the AVX10 copy.
U16_INLINE Pair pixel_pair(__m128i lo, __m128i hi, Pair scale) {
    return pair_finish_alpha(pair_mul(pair_from_int(widen_words(lo), widen_words(hi)), scale));
}
// The pixels of four consecutive texels at a (24 bytes, nothing beyond) stored at o.
U16_INLINE void store_run4(float* o, uintptr_t a, Pair scale) {
    pair_store(o, pixel_pair(load8(a), load8(a + 6), scale));
    pair_store(o + 8, pixel_pair(load8(a + 12), _mm_srli_epi64(load8(a + 16), 16), scale));
}

// Two adjacent texels at a (exactly their 12 bytes) blended on the stored values, then scaled.
U16_INLINE __m128 raw_pair_value(uintptr_t a, __m128 w, __m128 scale) {
    const __m128 l = _mm_cvtepi32_ps(widen_words(load8(a)));
    const __m128 r = _mm_cvtepi32_ps(widen_words(high_texel(a + 4)));
    return _mm_mul_ps(lerp(l, r, w), scale);
}

// One row of one group. p: lane 0's (left) texel; stride: bytes from lane to lane; carry: the
// sliding forms' texel shared with the next group.
template <InteriorForm F>
U16_INLINE Quad row_values(uintptr_t p, int64_t stride, __m128 w, __m128 scale, __m128& carry) {
    if constexpr (F == InteriorForm::Run) {
        return run4_pixels(p, scale);
    } else if constexpr (F == InteriorForm::RunLeftward) {
        // Columns a - 3 .. a: bytes p - 18 .. p + 5.
        return {texel_value(high_texel(p - 2), scale), texel_value(load8(p - 6), scale),
                texel_value(load8(p - 12), scale), texel_value(load8(p - 18), scale)};
    } else if constexpr (F == InteriorForm::Texel) {
        const uintptr_t s = static_cast<uintptr_t>(stride);
        return {texel_value(load_texel_words(p), scale), texel_value(load_texel_words(p + s), scale),
                texel_value(load_texel_words(p + 2 * s), scale), texel_value(load_texel_words(p + 3 * s), scale)};
    } else if constexpr (F == InteriorForm::Slide) {
        // Columns a + 1 .. a + 4: bytes p + 6 .. p + 29; column a is the carried texel.
        const __m128 t1 = texel_value(load8(p + 6), scale), t2 = texel_value(load8(p + 12), scale);
        const __m128 t3 = texel_value(load8(p + 18), scale), t4 = texel_value(high_texel(p + 22), scale);
        const Quad q{lerp(carry, t1, w), lerp(t1, t2, w), lerp(t2, t3, w), lerp(t3, t4, w)};
        carry = t4;
        return q;
    } else if constexpr (F == InteriorForm::SlideLeftward) {
        // Lane k blends columns a - k and a - k + 1; column a + 1 is the carried texel.
        const __m128 u0 = texel_value(load8(p), scale), u1 = texel_value(load8(p - 6), scale);
        const __m128 u2 = texel_value(load8(p - 12), scale), u3 = texel_value(load8(p - 18), scale);
        const Quad q{lerp(u0, carry, w), lerp(u1, u0, w), lerp(u2, u1, w), lerp(u3, u2, w)};
        carry = u3;
        return q;
    } else {
        const uintptr_t s = static_cast<uintptr_t>(stride);
        return {raw_pair_value(p, w, scale), raw_pair_value(p + s, w, scale),
                raw_pair_value(p + 2 * s, w, scale), raw_pair_value(p + 3 * s, w, scale)};
    }
}

// The sliding forms' first carried texel: column a (step +1) or a + 1 (step -1) of the first
// interior group, read within that group's texels.
template <InteriorForm F>
U16_INLINE __m128 first_carry(uintptr_t p, __m128 scale) {
    if constexpr (F == InteriorForm::Slide) return texel_value(load8(p), scale);
    else if constexpr (F == InteriorForm::SlideLeftward) return texel_value(high_texel(p + 4), scale);
    else return _mm_setzero_ps();
}

U16_INLINE Quad lerp_quad(const Quad& a, const Quad& b, __m128 w) {
    return {lerp(a.v0, b.v0, w), lerp(a.v1, b.v1, w), lerp(a.v2, b.v2, w), lerp(a.v3, b.v3, w)};
}

// Groups [g0, g1) of a line of texels at a fixed stride: groupStride bytes from group to group,
// the second row pitch bytes below the first.
template <InteriorForm F>
U16_INLINE void interior_loop(const ImageDescriptor* d, float* out, uint64_t g0, uint64_t g1,
                                   uintptr_t p, int64_t stride, __m128 wx, __m128 wy, const RowPair& rows) {
    const uintptr_t pitch = static_cast<uintptr_t>(d->rowPitch);
    const uintptr_t groupStride = static_cast<uintptr_t>(4 * stride);
    __m128 scale = slot_ps(read_anchor(d), rc::kReadScale);
    __m128 c0 = rows.in0 ? first_carry<F>(p, scale) : _mm_setzero_ps();
    __m128 c1 = rows.two && rows.in1 ? first_carry<F>(p + pitch, scale) : _mm_setzero_ps();
    const Quad zero{_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    for (uint64_t g = g0; g < g1; ++g, p += groupStride) {
        scale = slot_ps(read_anchor(d), rc::kReadScale);
        Quad top = rows.in0 ? row_values<F>(p, stride, wx, scale, c0) : zero;
        if (rows.two) {
            const Quad bottom = rows.in1 ? row_values<F>(p + pitch, stride, wx, scale, c1) : zero;
            if (rows.in0 && rows.in1) {
                top = finish_quad(lerp_quad(top, bottom, wy));
            } else {
                // A border row: the other row's alpha 1.0 fades with the weight.
                top = lerp_quad(rows.in0 ? finish_quad(top) : zero, rows.in1 ? finish_quad(bottom) : zero, wy);
            }
        } else if (rows.in0) {
            top = finish_quad(top);
        }
        float* o = out + 16 * g;
        _mm_store_ps(o, top.v0);
        _mm_store_ps(o + 4, top.v1);
        _mm_store_ps(o + 8, top.v2);
        _mm_store_ps(o + 12, top.v3);
    }
}

// Steps of +1 and -1 blended on two rows inside the image: the texel of a column on both rows in
// one pair, both rows' x blends at once, then the y blend of the halves; the same operations as
// row_values<Slide / SlideLeftward> on each row and lerp_quad.
template <bool Leftward>
U16_INLINE void slide_two_rows(const ImageDescriptor* d, float* out, uint64_t g0, uint64_t g1, uintptr_t p,
                               float wxs, float wys) {
    const uintptr_t pitch = static_cast<uintptr_t>(d->rowPitch);
    const Pair wx = pair_set1(wxs);
    const Pair wy = pair_set1(wys);
    auto read_scale = [&] {  // lane 0 of the read-scale slot, in every lane
        return pair_load1(reinterpret_cast<const float*>(read_anchor(d) + rc::kReadScale));
    };
    Pair scale = read_scale();
    auto column = [&](uintptr_t a) U16_ALWAYS_INLINE {
        return pair_mul(pair_from_int(widen_words(load8(a)), widen_words(load8(a + pitch))), scale);
    };
    auto last_column = [&](uintptr_t a) U16_ALWAYS_INLINE {
        return pair_mul(pair_from_int(widen_words(high_texel(a)), widen_words(high_texel(a + pitch))), scale);
    };
    // Pixels k and k + 1 from their (top, bottom) pairs.
    auto pixels = [&](Pair a, Pair b) U16_ALWAYS_INLINE {
        const Pair top = pair_lows(a, b), bottom = pair_highs(a, b);
        return pair_finish_alpha(pair_lerp(top, bottom, wy));
    };
    Pair carry = Leftward ? last_column(p + 4) : column(p);
    for (uint64_t g = g0; g < g1; ++g) {
        scale = read_scale();
        Pair v0, v1, v2, v3;
        if constexpr (Leftward) {
            const Pair u0 = column(p), u1 = column(p - 6), u2 = column(p - 12), u3 = column(p - 18);
            v0 = pair_lerp(u0, carry, wx), v1 = pair_lerp(u1, u0, wx);
            v2 = pair_lerp(u2, u1, wx), v3 = pair_lerp(u3, u2, wx);
            carry = u3;
            p -= 24;
        } else {
            const Pair t1 = column(p + 6), t2 = column(p + 12), t3 = column(p + 18), t4 = last_column(p + 22);
            v0 = pair_lerp(carry, t1, wx), v1 = pair_lerp(t1, t2, wx);
            v2 = pair_lerp(t2, t3, wx), v3 = pair_lerp(t3, t4, wx);
            carry = t4;
            p += 24;
        }
        float* o = out + 16 * g;
        pair_store(o, pixels(v0, v1));
        pair_store(o + 8, pixels(v2, v3));
    }
}

}  // namespace u16::U16_NS::span
