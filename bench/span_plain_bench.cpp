// Span reads into whole pixels (plain block 513), per path, in pixels per second: the nearest
// row run, the linear row run, diagonal steps, the fractional row path and the general path;
// beside each, the four-lane read of the same setting called per group over the same pixels
// (coordinates formed as the span forms them, four pixels stored), and a memcpy of the same
// output bytes.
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

constexpr int32_t kW = 2000, kH = 1100;
constexpr uint64_t kCount = 1024;  // pixels per span
constexpr uint64_t kGroups = kCount / 4;
constexpr std::size_t kOutBytes = kCount * 16;

// The generator is not a member: its 5 KB ahead of the image move the constant blocks against the
// output buffers, and that alone made the nearest-row span and loop about 1.5x slower.
struct Fixture {
    u16bench::Image image;
    // The span's output, then the four-lane loop's (also what the memcpy floor copies from).
    u16bench::Buffers buffers{2, kOutBytes};
    Fixture() : Fixture(std::mt19937(7)) {}
    explicit Fixture(std::mt19937 rng) : image{kW, kH, rng} {}
};
Fixture& fx() {
    static Fixture f;
    return f;
}

struct Path {
    const char* name;
    unsigned s;
    u16bench::Line line;
};
const Path kPaths[] = {
    {"nearest_row", 1, {100.5f, 10.5f, 1, 0}},
    {"linear_row", 18, {100.3f, 10.3f, 1, 0}},
    {"linear_row_centres", 18, {100.5f, 10.5f, 1, 0}},
    {"linear_row_one_row", 18, {100.3f, 10.5f, 1, 0}},
    {"diagonal", 18, {10.3f, 10.3f, 1, 1}},
    {"fractional", 18, {10.3f, 10.3f, 0.7f, 0}},
    {"general", 18, {10.3f, 10.3f, 0.7f, 0.3f}},
    {"border_linear_row", 17, {100.3f, 10.3f, 1, 0}},
    {"border_general", 17, {10.3f, 10.3f, 0.7f, 0.3f}},
};

using SpanFn = int (*)(const ImageDescriptor*, __m128, __m128, int32_t, uint64_t, float*);

void span_loop(benchmark::State& st, const void* fn, Path p) {
    Fixture& f = fx();
    const auto span = reinterpret_cast<SpanFn>(fn);
    const __m128 o = _mm_setr_ps(p.line.ox, p.line.oy, 0, 0), s = _mm_setr_ps(p.line.dx, p.line.dy, 0, 0);
    for (auto _ : st) {
        span(&f.image.desc, o, s, 0, kCount, f.buffers[0]);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * int64_t{kCount});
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

void four_lane_loop_sse(benchmark::State& st, const void* fn, Path p) {
    Fixture& f = fx();
    u16bench::four_lane_loop_sse(st, fn, &f.image.desc, p.line, kGroups, PutPixels{f.buffers[1]});
}
void four_lane_loop_avx(benchmark::State& st, const void* fn, Path p) {
    Fixture& f = fx();
    u16bench::four_lane_loop_avx(st, fn, &f.image.desc, p.line, kGroups, PutPixels{f.buffers[1]});
}

void memcpy_loop(benchmark::State& st) { u16bench::memcpy_floor(st, fx().buffers, 1, kOutBytes, kCount); }

int register_all() {
    namespace ps = unorm16_rgbx::plain_slots;
    for (const u16bench::Copy& c : u16bench::copies()) {
        for (const Path& p : kPaths) {
            const std::string tail = std::string("/") + p.name + "/" + c.isa + c.suffix;
            benchmark::RegisterBenchmark(("span" + tail).c_str(), span_loop, c.plain[ps::kReadSpan_2d + p.s], p);
            benchmark::RegisterBenchmark(("read4_loop" + tail).c_str(), c.avx ? four_lane_loop_avx : four_lane_loop_sse,
                                         c.plain[ps::kRead4_2d + p.s], p);
        }
    }
    benchmark::RegisterBenchmark("memcpy_span_output", memcpy_loop);
    return 0;
}
const int registered = register_all();

}  // namespace
