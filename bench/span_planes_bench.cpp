// Span reads into channel planes per copy and path, in pixels per second; beside each, in the
// same run, the loop it replaces (the transposed four-lane read of the same setting called once
// per group of four, at the same coordinates, its planes stored to the four arrays) and a memcpy
// of the same output bytes.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <unorm16_rgbx/unorm16_rgbx.h>

#include <cstdint>
#include <random>
#include <string>

#include "bench_common.h"

namespace {

using u16bench::Four;
using unorm16_rgbx::ImageDescriptor;

constexpr int32_t kW = 1024, kH = 600;
constexpr uint64_t kCount = 512;  // pixels per span
constexpr uint64_t kGroups = kCount / 4;
constexpr std::size_t kBytes = kCount * 4;  // bytes per channel array

struct Fixture {
    std::mt19937 rng{7};
    u16bench::Image image{kW, kH, rng};
    // The four channel arrays, then the four arrays the memcpy floor copies from.
    u16bench::Buffers buffers{8, kBytes};
    float* out(int c) const { return buffers[c]; }
};
Fixture& fx() {
    static Fixture f;
    return f;
}

struct Path {
    const char* name;
    unsigned sampler;
    u16bench::Line line;
};
// Each span stays inside the image except where the path is about its edges.
const Path kPaths[] = {
    {"nearest_row", 1, {100.25f, 10.5f, 1, 0}},
    {"linear_edge_row_blend", 18, {100.75f, 10.25f, 1, 0}},
    {"linear_edge_row_centre", 18, {100.5f, 10.5f, 1, 0}},
    {"linear_edge_row_blend_x", 18, {100.75f, 10.5f, 1, 0}},
    {"linear_edge_row_blend_y", 18, {100.5f, 10.25f, 1, 0}},
    {"linear_edge_row_step2", 18, {10.75f, 10.25f, 2, 0}},
    {"linear_border_row_blend", 17, {100.75f, 10.25f, 1, 0}},
    {"linear_border_row_back", 17, {900.75f, 10.25f, -1, 0}},
    {"linear_edge_sloped", 18, {100.75f, 10.25f, 1, 1}},
    {"linear_border_sloped", 17, {100.75f, 10.25f, 1, 1}},
    {"linear_edge_fractional", 18, {100.75f, 10.25f, 0.75f, 0}},
    {"linear_border_fractional", 17, {100.75f, 10.25f, 0.75f, 0}},
    {"linear_edge_general", 18, {100.75f, 10.25f, 0.3f, 0.01f}},
    {"linear_border_general", 17, {100.75f, 10.25f, 0.3f, 0.01f}},
    {"nearest_general", 1, {100.25f, 10.5f, 0.7f, 0.3f}},
    {"normalised_linear_walk", 26, {0.1f, 0.02f, 0.001f, 0.0001f}},
};

void span(benchmark::State& st, const void* const* transposed, const Path& p) {
    Fixture& f = fx();
    const auto fn = reinterpret_cast<unorm16_rgbx::ReadSpanTransposedFn>(
        transposed[unorm16_rgbx::transposed_slots::kReadSpan_2d + p.sampler]);
    const __m128 o = _mm_setr_ps(p.line.ox, p.line.oy, 0, 0), s = _mm_setr_ps(p.line.dx, p.line.dy, 0, 0);
    for (auto _ : st) {
        benchmark::DoNotOptimize(fn(&f.image.desc, o, s, 0, kCount, f.out(0), f.out(1), f.out(2), f.out(3)));
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * kCount);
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

void loop4_sse(benchmark::State& st, const void* fn, const Path& p) {
    Fixture& f = fx();
    u16bench::four_lane_loop_sse(st, fn, &f.image.desc, p.line, kGroups, PutPlanes{f.out(0), f.out(1), f.out(2), f.out(3)});
}
void loop4_avx(benchmark::State& st, const void* fn, const Path& p) {
    Fixture& f = fx();
    u16bench::four_lane_loop_avx(st, fn, &f.image.desc, p.line, kGroups, PutPlanes{f.out(0), f.out(1), f.out(2), f.out(3)});
}

void copy_out(benchmark::State& st) { u16bench::memcpy_floor(st, fx().buffers, 4, kBytes, kCount); }

const bool registered = [] {
    benchmark::RegisterBenchmark("span_planes/memcpy_out", copy_out);
    for (const u16bench::Copy& c : u16bench::copies()) {
        for (const Path& p : kPaths) {
            const std::string base = std::string("span_planes/") + c.isa + c.suffix + "/" + p.name;
            benchmark::RegisterBenchmark((base + "/span").c_str(), span, c.transposed, p);
            const void* fn = c.transposed[unorm16_rgbx::transposed_slots::kRead4_2d + p.sampler];
            benchmark::RegisterBenchmark((base + "/read4_loop").c_str(), c.avx ? loop4_avx : loop4_sse, fn, p);
        }
    }
    return true;
}();

}  // namespace
