// The span reads of the transposed table, block 2563: count pixels along a line of a 2D image
// into four channel arrays. Twelve members hand every group to the four-lane read of their own
// setting; nearest clamp to border and the unnormalised linear clamp-to-edge and clamp-to-border
// members have paths of their own.
#include <immintrin.h>

#include <cstdint>

#include "common/fill.h"
#include "entry/entry.h"
#include "span/planes.h"
#include "span/planes_linear.h"

namespace u16::U16_NS::span_planes {
namespace {

// ---- nearest clamp to border ----
// The line runs along a row, one texel per pixel: the additive row run. x starts at x0 + i and
// moves by 4.0 per group; its interior length is decided once from the float coordinate and
// bounded in integers by the texels left in the row, so no read passes the row's end. A span
// whose float length promised more than the row holds ends on the general path.
U16_INLINE void nearest_row_run(const Span& s) {
    constexpr unsigned kS = 1;
    const ImageDescriptor* d = s.q.d;
    const Frame<true> f(d);
    const uint64_t G = s.q.groups;
    const __m128 four = _mm_set1_ps(4.0f);
    const __m128 zero = _mm_setzero_ps();
    const float y0 = lane_f<1>(s.q.origin);
    const __m128 y = splat_f(y0);
    __m128 x = _mm_add_ps(splat_f(lane_f<0>(s.q.origin)), IndexVector(d, s.q.start).i);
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
    const float W = d->size[0];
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
    const int64_t width = int64_t{d->maxIndex[0]} + 1;
    const int64_t room = ix >= 0 && ix <= width ? (width - ix) / 4 : 0;
    const bool cut = n > room;
    if (cut) n = static_cast<int32_t>(room);
    if (n > 0) {
        uintptr_t a = f.texel(ix, _mm_cvttss_si32(_mm_set_ss(y0)));
        for (int32_t k = 0; k < n; ++k, a += 24) store(s, g++, run4_planes(f, a));
    }
    if (cut) {
        IndexVector idx(d, s.q.start);
        idx.i = fresh_index(d, s.q.start, g);
        return walk_groups<kS>(s, g, idx);
    }
    if (crossing && g < G) store(s, g++, read4<kS>(s, xr, y));
    store_run(s, g, G, zero_planes());
}

template <unsigned S>
U16_INLINE void nearest_border(const Span& s) {
    const span::NearestRoute route = span::nearest_route(s.q);
    if (route == span::NearestRoute::Border) {
        // The row lies outside the image: the whole span is the border.
        const std::size_t bytes = static_cast<std::size_t>(s.q.groups) * 16;
        const uint32_t pattern = 0;  // +0.0
        fill_zero(s.out.r, bytes);
        fill_zero(s.out.g, bytes);
        fill_zero(s.out.b, bytes);
        fill_pattern4(s.out.a, &pattern, bytes);
        return;
    }
    // The normalised member's pixels lie one image width apart, so its row scheme never reads an
    // interior and gives what the general path gives.
    if (route == span::NearestRoute::RowRun && !Sampler{S}.normalized()) return nearest_row_run(s);
    walk_groups<S>(s, 0, IndexVector(s.q.d, s.q.start));
}

template <unsigned S>
U16_INLINE int span_read(const ImageDescriptor* d, __m128 origin, __m128 step, int32_t start,
                         uint64_t count, Arrays out) {
    const Span s{span::make_request(d, origin, step, start, count), out};
    if (s.q.groups != 0) {  // else nothing read, nothing written
        if constexpr (S == 1 || S == 9) nearest_border<S>(s);
        else if constexpr (S == 17) linear_span<Mode::Border>(s);
        else if constexpr (S == 18) linear_span<Mode::Edge>(s);
        else walk_groups<S>(s, 0, IndexVector(d, start));
    }
    leave_vector_code();
    return 0;
}

}  // namespace

// Descriptor rdi, origin xmm0, step xmm1, start esi, count rdx, R rcx, G r8, B r9, A on the stack.
U16_ENTRIES(U16_FULL_SAMPLERS, read_array_2d_ff, _transposed, int,
            (const ImageDescriptor* d, __m128 origin, __m128 step, int32_t start, uint64_t count,
             float* r, float* g, float* b, float* a),
            span_read<kSampler>(d, origin, step, start, count, Arrays{r, g, b, a}))

}  // namespace u16::U16_NS::span_planes
