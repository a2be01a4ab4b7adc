// Span reads into channel planes (transposed block 2563) per copy, path, start and count, in
// pixels per second; beside each, in the same run, the loop it replaces (the transposed
// four-lane read of the same setting called once per group of four, at the same coordinates,
// its planes stored to the four arrays) and a memcpy of the same output bytes. The cases and the
// names are those of bench_common.h.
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
    const auto read = reinterpret_cast<unorm16_rgbx::ReadSpanTransposedFn>(fn);
    const __m128 o = c.origin(), s = c.step();
    float *r = f.buffers[0], *g = f.buffers[1], *b = f.buffers[2], *a = f.buffers[3];
    for (auto _ : st) {
        benchmark::DoNotOptimize(read(f.desc(), o, s, 0, c.count, r, g, b, a));
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * int64_t(c.count));
}

// The four planes of group g to the four arrays.
struct PutPlanes {
    float *r, *g, *b, *a;
    __attribute__((always_inline)) void operator()(uint64_t gr, const Four& q) const {
        _mm_store_ps(r + 4 * gr, q.v0);
        _mm_store_ps(g + 4 * gr, q.v1);
        _mm_store_ps(b + 4 * gr, q.v2);
        _mm_store_ps(a + 4 * gr, q.v3);
    }
};
PutPlanes planes_out() {
    const u16bench::Buffers& b = u16bench::span_fixture().buffers;
    return {b[0], b[1], b[2], b[3]};
}

void loop4_sse(benchmark::State& st, const void* fn, SpanCase c) {
    u16bench::four_lane_loop_sse(st, fn, u16bench::span_fixture().desc(), c.line, c.groups(), planes_out());
}
void loop4_avx(benchmark::State& st, const void* fn, SpanCase c) {
    u16bench::four_lane_loop_avx(st, fn, u16bench::span_fixture().desc(), c.line, c.groups(), planes_out());
}

void copy_out(benchmark::State& st, uint64_t count) {
    u16bench::memcpy_floor(st, u16bench::span_fixture().buffers, 4, count * 4, int64_t(count));
}

const bool registered = [] {
    namespace ts = unorm16_rgbx::transposed_slots;
    u16bench::register_span_layout({"span_planes", true, ts::kReadSpan_2d, ts::kRead4_2d, span, loop4_sse,
                                    loop4_avx, copy_out});
    return true;
}();

}  // namespace
