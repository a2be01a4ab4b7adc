// Span reads into whole pixels (plain block 513), per copy, path, start and count, in pixels per
// second; beside each, the four-lane read of the same setting called per group over the same
// pixels (coordinates formed as the span forms them, four pixels stored), and a memcpy of the
// same output bytes. The cases and the names are those of bench_common.h.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <unorm16_rgbx/unorm16_rgbx.h>

#include <cstdint>

#include "bench_common.h"

namespace {

using u16bench::Four;
using u16bench::SpanCase;

void span(benchmark::State& st, const void* fn, SpanCase c) {
    u16bench::SpanFixture& f = u16bench::span_fixture();
    const auto read = reinterpret_cast<unorm16_rgbx::ReadSpanPlainFn>(fn);
    const __m128 o = c.origin(), s = c.step();
    for (auto _ : st) {
        benchmark::DoNotOptimize(read(f.desc(), o, s, 0, c.count, f.buffers[0]));
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * int64_t(c.count));
}

// The four pixels of group g, one after the other.
struct PutPixels {
    float* out;
    __attribute__((always_inline)) void operator()(uint64_t g, const Four& q) const {
        float* o = out + 16 * g;
        _mm_store_ps(o, q.v0);
        _mm_store_ps(o + 4, q.v1);
        _mm_store_ps(o + 8, q.v2);
        _mm_store_ps(o + 12, q.v3);
    }
};

void loop4_sse(benchmark::State& st, const void* fn, SpanCase c) {
    u16bench::SpanFixture& f = u16bench::span_fixture();
    u16bench::four_lane_loop_sse(st, fn, f.desc(), c.line, c.groups(), PutPixels{f.buffers[0]});
}
void loop4_avx(benchmark::State& st, const void* fn, SpanCase c) {
    u16bench::SpanFixture& f = u16bench::span_fixture();
    u16bench::four_lane_loop_avx(st, fn, f.desc(), c.line, c.groups(), PutPixels{f.buffers[0]});
}

void copy_out(benchmark::State& st, uint64_t count) {
    u16bench::memcpy_floor(st, u16bench::span_fixture().buffers, 1, count * 16, int64_t(count));
}

const bool registered = [] {
    namespace ps = unorm16_rgbx::plain_slots;
    u16bench::register_span_layout({"span_plain", false, ps::kReadSpan_2d, ps::kRead4_2d, span, loop4_sse,
                                    loop4_avx, copy_out});
    return true;
}();

}  // namespace
