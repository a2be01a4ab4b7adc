// The tests that choose a span read's path, once per call, before any group is stored: the
// row-run test and drift guard of the nearest clamp-to-border members, and for the unnormalised
// linear members the whole-span border test, the step classification, the drift guard, the
// values of the origin that the whole-texel paths share, the range check of those paths and the
// case selection. Shared by both layouts, so both make the same choice for the same request.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "common/coord.h"
#include "common/records.h"
#include "common/simd.h"
#include "span/walk.h"

namespace u16::U16_NS::span {

// ---------------------------------------------------------------------------------------------
// Nearest clamp to border.
enum class NearestRoute { General, Border, RowRun };

// A row run needs dy = 0 and dx = 1.0 (a NaN counts as equal) and an origin whose fraction stays
// clear of 1.0 by |count - 1| x 2^-23 (a NaN or infinite origin passes), with y0 inside the row
// range; a row outside the image is a border span. The normalised member tests its normalised
// values as they stand.
U16_INLINE NearestRoute nearest_route(const Request& q) {
    const unsigned char* consts = read_anchor(q.d);
    const float one = _mm_cvtss_f32(slot_ps(consts, rc::kOne));
    const float dx = lane_f<0>(q.step), dy = lane_f<1>(q.step);
    const bool row = !(dy < 0.0f || dy > 0.0f) && !(dx < one || dx > one);
    if (!row) return NearestRoute::General;
    const int32_t n = static_cast<int32_t>(static_cast<uint32_t>(q.count) - 1u);
    // Only x can drift (dy = 0), so the guard runs in lane 0 alone: m = |float(n)|, the limit
    // 1 + m x -2^-23 and the fraction x0 - floor(x0), each rounded once.
    const float m = _mm_cvtss_f32(abs_ps(_mm_cvtsi32_ss(_mm_setzero_ps(), n)));
    const float limit = one + m * -0x1p-23f;
    const float frac = _mm_cvtss_f32(_mm_sub_ss(q.origin, floor_ps(q.origin)));
    if (frac >= limit) return NearestRoute::General;
    const float y0 = lane_f<1>(q.origin);
    return (y0 >= 0.0f && q.d->size[1] > y0) ? NearestRoute::RowRun : NearestRoute::Border;
}

// ---------------------------------------------------------------------------------------------
// Unnormalised linear, clamp to edge and clamp to border: the settings with whole-texel paths.
inline constexpr Sampler kLinearBorder{unorm16_rgbx::sampler_index(unorm16_rgbx::kAddressClampToBorder, false, true)};
inline constexpr Sampler kLinearEdge{unorm16_rgbx::sampler_index(unorm16_rgbx::kAddressClampToEdge, false, true)};

enum class LinearCase { Outside, General, Fractional, Diagonal, RowRun, Single };

// What the whole-texel paths and the fractional path start from; computed once from the origin
// o (limited to 2^30 for clamp to edge, raw for clamp to border).
struct LinearEntry {
    LinearCase route;
    __m128 o;            // lanes 0, 1: the origin every coordinate is formed from
    int32_t dx, dy;      // the steps as integers
    int32_t i0x, i1x, i0y, i1y;
    float wx, wy;        // weights of the second texel
    bool exactX, exactY; // the origin sits on a texel centre on that axis
};

// The whole-texel paths step indices in 32-bit integers from floor(o - 0.5) and address texels
// from them. Spans whose indices could leave the 32-bit range (an origin beyond it, a step
// times an element index that wraps, an element index that wraps) go to the general path
// instead, which forms every coordinate as a float.
struct ElementRange {
    bool fits;            // every element index start .. last is a 32-bit value
    int64_t first, last;
};
U16_INLINE ElementRange element_range(int32_t start, uint64_t groups) {
    if (groups > (uint64_t{1} << 31)) return {false, 0, 0};
    const int64_t last = int64_t{start} + static_cast<int64_t>(4 * groups) - 1;
    return {last <= INT32_MAX, start, last};
}
// One axis: i0 + d x m and i1 + d x m for every element index m stay 32-bit values. f is the
// floor of the origin, i0 its index and i1 the same or the next.
U16_INLINE bool whole_steps_fit(float f, int32_t i0, int32_t i1, int32_t d, const ElementRange& r) {
    if (!r.fits || !(f >= -2147483648.0f && f < 2147483648.0f)) return false;
    if (d == 0) return true;
    // last > first: d x first is the smaller product for d > 0, the larger for d < 0.
    const int64_t p0 = int64_t{d} * r.first, p1 = int64_t{d} * r.last;
    const int64_t lo = (i0 < i1 ? i0 : i1) + (d > 0 ? p0 : p1);
    const int64_t hi = (i0 < i1 ? i1 : i0) + (d > 0 ? p1 : p0);
    return lo >= INT32_MIN && hi <= INT32_MAX;
}

template <Mode M>
U16_INLINE LinearEntry linear_entry(const Request& q) {
    const ImageDescriptor* d = q.d;
    const unsigned char* consts = read_anchor(d);
    const __m128 half = slot_ps(consts, rc::kHalf);
    const __m128 one = slot_ps(consts, rc::kOne);
    LinearEntry e{};
    e.route = LinearCase::General;
    // min returns its second operand for a NaN lane: a NaN origin becomes 2^30.
    e.o = M == Mode::Border ? q.origin : _mm_min_ps(q.origin, _mm_set1_ps(0x1p30f));
    const __m128 step = q.step;
    const uint32_t last = static_cast<uint32_t>(q.start) + static_cast<uint32_t>(q.count) - 1u;
    const __m128 L = _mm_cvtepi32_ps(_mm_set1_epi32(static_cast<int32_t>(last)));

    if constexpr (M == Mode::Border) {
        // Every requested sample beyond one edge: the samples lie on a line, so the two ends
        // decide. max and min return `last` for a NaN operand; a NaN never counts as outside.
        const __m128 first = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_set1_epi32(q.start)), step), e.o);
        const __m128 lastS = _mm_add_ps(_mm_mul_ps(L, step), e.o);
        const __m128 hi = _mm_max_ps(first, lastS), lo = _mm_min_ps(first, lastS);
        const __m128 mhalf = _mm_xor_ps(half, sign_bits());
        const __m128 size = _mm_load_ps(d->size);
        const __m128 out = _mm_or_ps(_mm_cmple_ps(hi, mhalf), _mm_cmple_ps(size, _mm_sub_ps(lo, half)));
        if (mask_of(out).bits & 3) {
            e.route = LinearCase::Outside;
            return e;
        }
    }

    const __m128i di = _mm_cvtps_epi32(step);
    const int integral = mask_of(_mm_cmpeq_ps(_mm_cvtepi32_ps(di), step)).bits;
    const int zero = mask_of(_mm_cmpeq_ps(step, _mm_setzero_ps())).bits;
    const __m128 t = _mm_sub_ps(e.o, half);
    const __m128 f = floor_ps(t);
    int pass = 0;
    if (integral & 3) {
        // The drift guard: the fraction of o - 0.5 below 1 - |last| x 2^-23 on each axis. |p| comes
        // from the write block's abs-mask slot, which folds into the and as a memory operand;
        // abs_ps, as the nearest guard has it, cost one or two instructions per call here.
        const __m128 p = _mm_mul_ps(L, _mm_set1_ps(0x1p-23f));
        const __m128 lim = _mm_sub_ps(one, _mm_and_ps(p, slot_ps(write_anchor(d), wc::kAbsMask)));
        const int guard = mask_of(_mm_cmplt_ps(_mm_sub_ps(t, f), lim)).bits;
        pass = integral & guard;
    }
    if (!(pass & 2)) return e;

    const __m128i i0 = _mm_cvttps_epi32(f);
    const __m128i i1 = _mm_sub_epi32(i0, _mm_castps_si128(_mm_cmpneq_ps(f, t)));
    const __m128 w = _mm_sub_ps(t, f);
    e.dx = lane_i32<0>(di);
    e.dy = lane_i32<1>(di);
    e.i0x = lane_i32<0>(i0);
    e.i1x = lane_i32<0>(i1);
    e.i0y = lane_i32<1>(i0);
    e.i1y = lane_i32<1>(i1);
    e.wx = lane_f<0>(w);
    e.wy = lane_f<1>(w);
    e.exactX = e.i0x == e.i1x;
    e.exactY = e.i0y == e.i1y;
    const bool zeroY = zero & 2;
    if (!(pass & 1)) {
        if (zeroY && e.i0y >= 0 && e.i1y <= d->maxIndex[1]) e.route = LinearCase::Fractional;
        return e;
    }
    if (zeroY && e.dx == 0) {
        e.route = LinearCase::Single;
        return e;
    }
    const ElementRange range = element_range(q.start, q.groups);
    const bool fitX = whole_steps_fit(lane_f<0>(f), e.i0x, e.i1x, e.dx, range);
    const bool fitY = whole_steps_fit(lane_f<1>(f), e.i0y, e.i1y, e.dy, range);
    if (!(fitX && fitY)) return e;
    e.route = zeroY ? LinearCase::RowRun : LinearCase::Diagonal;
    return e;
}

// The first index of element 0 on one axis: i0 + d x start (the range check keeps it exact).
U16_INLINE int64_t first_index(int32_t i0, int32_t d, int32_t start) {
    return int64_t{i0} + int64_t{d} * int64_t{start};
}

}  // namespace u16::U16_NS::span
