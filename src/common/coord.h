// The coordinate stage: per-axis arithmetic from a float coordinate to texel indices (and, for
// the linear filter, weights and flags), for every address mode.
//
// Every function works lane by lane on four 32-bit lanes, so the same code serves a one-work-item
// read (lanes are the axes x, y, z of one coordinate, N the size vector) and a multi-lane read
// (lanes are four work-items on one axis, N that axis' extent in every lane).
//
// min and max always take the coordinate first and the bound second: minps/maxps return the
// second operand when either is NaN, so a NaN coordinate is replaced by the bound.
#pragma once

#include <immintrin.h>

#include "common/records.h"
#include "common/simd.h"

namespace u16::U16_NS {

// Normalisation: one multiplication by the extent, no division.
template <Sampler S>
inline __m128 normalise(__m128 s, __m128 n) {
    if constexpr (S.normalized()) {
        return _mm_mul_ps(s, n);
    } else {
        return s;
    }
}

// Repeat fraction s - floor(s), and mirrored-repeat fold |s - 2 rint(s / 2)|, both in [0, 1] for
// finite s. The final min/max keeps NaN and infinite s inside the image (they give 1.0) without
// changing any finite result.
inline __m128 repeat_fraction(__m128 s) {
    const __m128 f = _mm_sub_ps(s, floor_ps(s));
    return _mm_max_ps(_mm_min_ps(f, _mm_set1_ps(1.0f)), _mm_setzero_ps());
}
inline __m128 mirror_fold(__m128 s) {
    const __m128 t = rint_ps(_mm_mul_ps(s, _mm_set1_ps(0.5f)));
    const __m128 f = abs_ps(_mm_sub_ps(s, _mm_add_ps(t, t)));
    return _mm_min_ps(f, _mm_set1_ps(1.0f));
}

// ---- nearest filter ----
// The index of the texel a nearest read fetches. Under clamp to border an axis that lies
// outside has its sign bit set (-1, or INT32_MIN for NaN).
template <Sampler S>
inline __m128i nearest_index(__m128 s, __m128 n) {
    constexpr Mode mode = S.mode();
    if constexpr (mode == Mode::None) {
        const __m128 c = _mm_min_ps(normalise<S>(s, n), _mm_add_ps(n, _mm_set1_ps(-1.0f)));
        return _mm_cvttps_epi32(c);
    } else if constexpr (mode == Mode::Edge) {
        __m128 c;
        if constexpr (S.normalized()) {
            c = _mm_mul_ps(n, _mm_max_ps(_mm_min_ps(s, _mm_set1_ps(1.0f)), _mm_setzero_ps()));
        } else {
            c = _mm_max_ps(_mm_min_ps(s, n), _mm_setzero_ps());
        }
        // c lies in [0, N]: truncation is the floor, and c == N steps back to N - 1.
        return _mm_add_epi32(_mm_cvttps_epi32(c), _mm_castps_si128(_mm_cmple_ps(n, c)));
    } else if constexpr (mode == Mode::Border) {
        const __m128 u = normalise<S>(s, n);
        const __m128 out = _mm_or_ps(_mm_cmplt_ps(u, _mm_setzero_ps()), _mm_cmple_ps(n, u));
        return _mm_or_si128(_mm_cvttps_epi32(u), _mm_castps_si128(out));
    } else if constexpr (mode == Mode::Repeat) {
        const __m128 u = _mm_mul_ps(n, repeat_fraction(s));
        return _mm_andnot_si128(_mm_castps_si128(_mm_cmpeq_ps(u, n)), _mm_cvttps_epi32(u));
    } else {
        const __m128 u = _mm_mul_ps(n, mirror_fold(s));
        return _mm_add_epi32(_mm_cvttps_epi32(u), _mm_castps_si128(_mm_cmpeq_ps(u, n)));
    }
}

// ---- linear filter ----
struct LinearAxes {
    __m128i i0, i1;  // first and second texel index per lane, after the address mode
    __m128 w;        // weight of the i1 texel
    int exact;       // bit k: i0 == i1 in lane k
    int out0, out1;  // clamp to border: bit k set where i0 / i1 of lane k lies outside
};

// The texel-space coordinate u of the linear stage, before the half-texel offset.
template <Sampler S>
inline __m128 linear_u(__m128 s, __m128 n) {
    constexpr Mode mode = S.mode();
    if constexpr (mode == Mode::Edge) {
        if constexpr (S.normalized()) {
            return _mm_mul_ps(n, _mm_max_ps(_mm_min_ps(s, _mm_set1_ps(1.0f)), _mm_setzero_ps()));
        } else {
            return _mm_max_ps(_mm_min_ps(s, n), _mm_setzero_ps());
        }
    } else if constexpr (mode == Mode::Repeat) {
        return _mm_mul_ps(n, repeat_fraction(s));
    } else if constexpr (mode == Mode::Mirror) {
        return _mm_mul_ps(n, mirror_fold(s));
    } else {
        return normalise<S>(s, n);
    }
}

// n: extents as floats; m: largest indices (extent - 1) as integers.
template <Sampler S>
inline LinearAxes linear_axes(__m128 s, __m128 n, __m128i m) {
    constexpr Mode mode = S.mode();
    const __m128 up = _mm_add_ps(linear_u<S>(s, n), _mm_set1_ps(-0.5f));
    const __m128 f = floor_ps(up);
    __m128i i0 = _mm_cvttps_epi32(f);
    // ceil(u'): one more where u' is not whole (unordered: NaN counts as not whole).
    __m128i i1 = _mm_sub_epi32(i0, _mm_castps_si128(_mm_cmpneq_ps(f, up)));
    const __m128 w = _mm_sub_ps(up, f);
    if constexpr (mode == Mode::Border) {
        i0 = _mm_or_si128(i0, _mm_cmpgt_epi32(i0, m));
        i1 = _mm_or_si128(i1, _mm_cmpgt_epi32(i1, m));
    } else if constexpr (mode == Mode::Edge || mode == Mode::Mirror) {
        // For an even extent above 2^23, u = N gives u' = N - 0.5 rounded up to N, so i0 = N:
        // the upper limit keeps it inside. Smaller extents never reach it.
        i0 = min_epi32(max_epi32(i0, _mm_setzero_si128()), m);
        i1 = min_epi32(i1, m);
    } else if constexpr (mode == Mode::Repeat) {
        const __m128i period = _mm_add_epi32(m, _mm_set1_epi32(1));
        const __m128i zero = _mm_setzero_si128();
        i0 = _mm_add_epi32(i0, _mm_and_si128(_mm_cmplt_epi32(i0, zero), period));
        // i0 = N (same cause as above) wraps to texel 0.
        i0 = _mm_sub_epi32(i0, _mm_and_si128(_mm_cmpgt_epi32(i0, m), period));
        const __m128i wrap_up = _mm_and_si128(_mm_cmplt_epi32(i1, zero), period);
        const __m128i wrap_down = _mm_and_si128(_mm_cmpgt_epi32(i1, m), period);
        i1 = _mm_sub_epi32(_mm_add_epi32(i1, wrap_up), wrap_down);
    }
    LinearAxes a;
    a.i0 = i0;
    a.i1 = i1;
    a.w = w;
    a.exact = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(i0, i1)));
    a.out0 = _mm_movemask_ps(_mm_castsi128_ps(i0));
    a.out1 = _mm_movemask_ps(_mm_castsi128_ps(i1));
    return a;
}

// lerp(a, b, w) = a + w * (b - a), each operation rounded; no fused multiply-add, no 1 - w.
inline __m128 lerp(__m128 a, __m128 b, __m128 w) {
    return _mm_add_ps(a, _mm_mul_ps(w, _mm_sub_ps(b, a)));
}

// ---- layer selection of array reads ----
// rint of the raw lane-2 coordinate, upper limit first (a NaN layer takes the last layer), then
// the lower limit. Never normalised, wrapped or tested against a border. Lane 2 of the result
// holds the layer; the other lanes are not meaningful.
inline __m128i select_layer(__m128 coords, __m128 size) {
    const __m128 last = _mm_add_ps(size, _mm_set1_ps(-1.0f));
    const __m128 r = _mm_max_ps(_mm_min_ps(rint_ps(coords), last), _mm_setzero_ps());
    return _mm_cvttps_epi32(r);
}

}  // namespace u16::U16_NS
