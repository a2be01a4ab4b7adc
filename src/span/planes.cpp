// The span reads of the transposed table, block 2563: count pixels along a line of a 2D image
// into four channel arrays. Twelve members hand every group to the four-lane read of their own
// setting; nearest clamp to border and the unnormalised linear clamp-to-edge and clamp-to-border
// members have paths of their own.
#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "common/fill.h"
#include "entry/entry.h"
#include "span/planes.h"
#include "span/planes_linear.h"

namespace u16::U16_NS::span_planes {
namespace {

// a == b, or either is NaN.
U16_INLINE bool equal_or_unordered(float a, float b) { return !(a < b || a > b); }

// ---- nearest clamp to border ----
// The line runs along a row, one texel per pixel: the additive row run. x starts at x0 + i and
// moves by 4.0 per group; its interior length is decided once from the float coordinate and
// bounded in integers by the texels left in the row, so no read passes the row's end. A span
// whose float length promised more than the row holds ends on the general path.
U16_INLINE void nearest_row_run(const Span& s, float x0, float y0, float dx, float dy) {
    constexpr unsigned kS = 1;
    const Frame<true> f(s.d);
    const uint64_t G = s.groups;
    const __m128 four = _mm_set1_ps(4.0f);
    const __m128 zero = _mm_setzero_ps();
    const __m128 y = splat_f(y0);
    __m128 x = _mm_add_ps(splat_f(x0), index_of(s, 0));
    uint64_t g = 0;
    while (g < G && _mm_movemask_ps(_mm_cmpge_ps(x, zero)) == 0) {
        store(s, g++, zero_planes());
        x = _mm_add_ps(x, four);
    }
    if (g < G && _mm_movemask_ps(_mm_cmpge_ps(x, zero)) != 0xF) {
        store(s, g++, read4<kS>(s, x, y));
        x = _mm_add_ps(x, four);
    }
    if (g >= G) return;
    // RowRunLength.
    const float W = s.d->size[0];
    __m128 m = _mm_min_ps(x, _mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 3, 0, 1)));
    m = _mm_min_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 0, 3, 2)));
    const float v = ((W + 0.5f) - _mm_cvtss_f32(m)) * 0.25f;
    int32_t n = _mm_cvttss_si32(_mm_set_ss(v));
    if (!(static_cast<float>(n) > 0.0f)) n = 0;
    int64_t remaining = static_cast<int32_t>(static_cast<uint32_t>(G) - static_cast<uint32_t>(g));
    if (remaining < 0) remaining = 0;
    const int32_t ix = _mm_cvttss_si32(x);
    int crossing = 0;
    __m128 xr = x;
    if (remaining > n) {
        xr = _mm_add_ps(x, splat_f(static_cast<float>(n) * 4.0f));
        crossing = _mm_movemask_ps(_mm_cmplt_ps(xr, splat_f(W)));
    } else {
        n = static_cast<int32_t>(remaining);
    }
    // The texels the row still holds from column ix on.
    const int64_t width = int64_t{s.d->maxIndex[0]} + 1;
    const int64_t room = ix >= 0 && ix <= width ? (width - ix) / 4 : 0;
    const bool cut = n > room;
    if (cut) n = static_cast<int32_t>(room);
    if (n > 0) {
        uintptr_t a = f.texel(ix, _mm_cvttss_si32(_mm_set_ss(y0)));
        for (int32_t k = 0; k < n; ++k, a += 24) store(s, g++, run4(f, a));
    }
    if (cut) return walk_groups<kS>(s, g, x0, y0, dx, dy);
    if (crossing && g < G) store(s, g++, read4<kS>(s, xr, y));
    store_run(s, g, G, zero_planes());
}

template <unsigned S>
U16_INLINE void nearest_border(const Span& s, uint64_t count) {
    const float x0 = lane_f<0>(s.origin), y0 = lane_f<1>(s.origin);
    const float dx = lane_f<0>(s.step), dy = lane_f<1>(s.step);
    if (equal_or_unordered(dy, 0.0f) && equal_or_unordered(dx, lane_f<0>(slot_ps(s.rc, rc::kOne)))) {
        // DriftGuard: one texel per pixel holds to the last element while the origin's fraction
        // stays below 1 - |count - 1| x 2^-23 (a NaN passes).
        const int32_t n = static_cast<int32_t>(static_cast<uint32_t>(count) - 1u);
        const float limit = 1.0f + std::fabs(static_cast<float>(n)) * -1.1920928955078125e-07f;
        const float frac = x0 - lane_f<0>(floor_ps(splat_f(x0)));
        if (!(frac >= limit)) {
            if (!(y0 >= 0.0f && s.d->size[1] > y0)) {
                // The row lies outside the image: the whole span is the border.
                const std::size_t bytes = static_cast<std::size_t>(s.groups) * 16;
                const uint32_t pattern = 0;  // +0.0
                fill_zero(s.out.r, bytes);
                fill_zero(s.out.g, bytes);
                fill_zero(s.out.b, bytes);
                fill_pattern4(s.out.a, &pattern, bytes);
                return;
            }
            // The normalised member's pixels lie one image width apart, so its row scheme never
            // reads an interior and gives what the general path gives.
            if constexpr (!Sampler{S}.normalized()) return nearest_row_run(s, x0, y0, dx, dy);
        }
    }
    walk_groups<S>(s, 0, x0, y0, dx, dy);
}

template <unsigned S>
U16_INLINE int span_read(const ImageDescriptor* d, __m128 origin, __m128 step, int32_t start,
                              uint64_t count, Arrays out) {
    const uint64_t groups = (count >> 2) + ((count & 3) != 0);
    if (groups == 0) return 0;
    const Span s{d, read_anchor(d), origin, step, start, groups, out};
    constexpr Sampler smp{S};
    if constexpr (S == 1 || S == 9) {
        nearest_border<S>(s, count);
    } else if constexpr (S == 17) {
        linear_span<Mode::Border>(s, count);
    } else if constexpr (S == 18) {
        linear_span<Mode::Edge>(s, count);
    } else {
        (void)smp;
        walk_groups<S>(s, 0, lane_f<0>(origin), lane_f<1>(origin), lane_f<0>(step), lane_f<1>(step));
    }
    return 0;
}

}  // namespace

// Descriptor rdi, origin xmm0, step xmm1, start esi, count rdx, R rcx, G r8, B r9, A on the stack.
U16_ENTRIES(U16_FULL_SAMPLERS, read_array_2d_ff, _transposed, int,
            (const ImageDescriptor* d, __m128 origin, __m128 step, int32_t start, uint64_t count,
             float* r, float* g, float* b, float* a),
            span_read<kSampler>(d, origin, step, start, count, Arrays{r, g, b, a}))

}  // namespace u16::U16_NS::span_planes
