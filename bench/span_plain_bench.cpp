// Span reads into whole pixels (plain block 513), per path, in pixels per second: the nearest
// row run, the linear row run, diagonal steps, the fractional row path and the general path;
// beside each, the four-lane read of the same setting called per group over the same pixels
// (coordinates formed as the span forms them, four pixels stored), and a memcpy of the same
// output bytes.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <unorm16_rgbx/unorm16_rgbx.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "copies.h"

namespace {

using unorm16_rgbx::ImageDescriptor;

constexpr int32_t kW = 2000, kH = 1100;
constexpr uint64_t kCount = 1024;  // pixels per span

// The two output buffers share one page-aligned block, the second 1 KiB past a page boundary
// after the first. Two buffers that follow each other on the heap lie a few bytes past a multiple
// of 4 KiB apart, and a copy between them runs many times slower than the machine copies (the
// string-copy form that memcpy takes for 16 KiB stalls on that distance): the floor would be wrong.
constexpr size_t kOutBytes = kCount * 16;
constexpr size_t kOut2Offset = (kOutBytes + 4095) / 4096 * 4096 + 1024;

struct Fixture {
    unorm16_rgbx::ConstantBlocks blocks;
    std::vector<uint8_t> pixels;
    alignas(16) ImageDescriptor desc{};
    std::unique_ptr<uint8_t, decltype(&std::free)> block{
        static_cast<uint8_t*>(std::aligned_alloc(4096, (kOut2Offset + kOutBytes + 4095) / 4096 * 4096)), &std::free};
    float* out = reinterpret_cast<float*>(block.get());
    float* out2 = reinterpret_cast<float*>(block.get() + kOut2Offset);
    Fixture() : pixels(size_t(kW) * kH * 6) {
        unorm16_rgbx::fill_constant_blocks(blocks);
        std::mt19937 rng(7);
        for (auto& b : pixels) b = uint8_t(rng());
        desc.maxIndex[0] = kW - 1, desc.maxIndex[1] = kH - 1;
        desc.size[0] = float(kW), desc.size[1] = float(kH);
        desc.rowPitch = int64_t{kW} * 6;
        desc.data = pixels.data();
        desc.readConstants = blocks.readAnchor();
        desc.writeConstants = blocks.writeAnchor();
    }
};
Fixture& fx() {
    static Fixture f;
    return f;
}

struct Path {
    const char* name;
    unsigned s;
    float x0, y0, dx, dy;
};
const Path kPaths[] = {
    {"nearest_row", 1, 100.5f, 10.5f, 1, 0},
    {"linear_row", 18, 100.3f, 10.3f, 1, 0},
    {"linear_row_centres", 18, 100.5f, 10.5f, 1, 0},
    {"linear_row_one_row", 18, 100.3f, 10.5f, 1, 0},
    {"diagonal", 18, 10.3f, 10.3f, 1, 1},
    {"fractional", 18, 10.3f, 10.3f, 0.7f, 0},
    {"general", 18, 10.3f, 10.3f, 0.7f, 0.3f},
    {"border_linear_row", 17, 100.3f, 10.3f, 1, 0},
    {"border_general", 17, 10.3f, 10.3f, 0.7f, 0.3f},
};

using SpanFn = int (*)(const ImageDescriptor*, __m128, __m128, int32_t, uint64_t, float*);

void span_loop(benchmark::State& st, const void* fn, Path p) {
    Fixture& f = fx();
    const auto span = reinterpret_cast<SpanFn>(fn);
    for (auto _ : st) {
        span(&f.desc, _mm_setr_ps(p.x0, p.y0, 0, 0), _mm_setr_ps(p.dx, p.dy, 0, 0), 0, kCount, f.out);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * int64_t{kCount});
}

// The four-lane read per group, as a span's sampling loop would call it: the coordinates of the
// carried index vector, one call, four pixels stored. The read returns its pixels in xmm0..xmm3
// (ymm0, ymm1 in AVX10); the registers after the first are taken right after the call.
template <typename CallAndStore>
__attribute__((always_inline)) inline void four_lane_pass(const Path& p, CallAndStore call_and_store) {
    Fixture& f = fx();
    const __m128 ox = _mm_set1_ps(p.x0), oy = _mm_set1_ps(p.y0), dx = _mm_set1_ps(p.dx), dy = _mm_set1_ps(p.dy);
    __m128 idx = _mm_setr_ps(0, 1, 2, 3);
    float* o = f.out2;
    for (uint64_t g = 0; g < kCount / 4; ++g, o += 16) {
        call_and_store(&f.desc, _mm_add_ps(ox, _mm_mul_ps(dx, idx)), _mm_add_ps(oy, _mm_mul_ps(dy, idx)), o);
        idx = _mm_add_ps(idx, _mm_set1_ps(4.0f));
    }
    benchmark::ClobberMemory();
}

void four_lane_loop_sse(benchmark::State& st, const void* fn, Path p) {
    const auto read = reinterpret_cast<__m128 (*)(const ImageDescriptor*, __m128, __m128)>(fn);
    for (auto _ : st) {
        four_lane_pass(p, [&](const ImageDescriptor* d, __m128 x, __m128 y, float* o) {
            const __m128 r0 = read(d, x, y);
            register __m128 r1 asm("xmm1");
            register __m128 r2 asm("xmm2");
            register __m128 r3 asm("xmm3");
            asm volatile("" : "=x"(r1), "=x"(r2), "=x"(r3));
            _mm_store_ps(o, r0);
            _mm_store_ps(o + 4, r1);
            _mm_store_ps(o + 8, r2);
            _mm_store_ps(o + 12, r3);
        });
    }
    st.SetItemsProcessed(st.iterations() * int64_t{kCount});
}
__attribute__((target("avx"))) void four_lane_loop_avx(benchmark::State& st, const void* fn, Path p) {
    const auto read = reinterpret_cast<__m256 (*)(const ImageDescriptor*, __m128, __m128)>(fn);
    for (auto _ : st) {
        four_lane_pass(p, [&](const ImageDescriptor* d, __m128 x, __m128 y, float* o) __attribute__((target("avx"))) {
            const __m256 r0 = read(d, x, y);
            register __m256 r1 asm("xmm1");
            asm volatile("" : "=x"(r1));
            _mm256_storeu_ps(o, r0);
            _mm256_storeu_ps(o + 8, r1);
        });
    }
    _mm256_zeroupper();
    st.SetItemsProcessed(st.iterations() * int64_t{kCount});
}

void memcpy_loop(benchmark::State& st) {
    Fixture& f = fx();
    for (auto _ : st) {
        std::memcpy(f.out2, f.out, kOutBytes);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * int64_t{kCount});
    st.SetBytesProcessed(st.iterations() * int64_t{kOutBytes});
}

int register_all() {
    namespace ps = unorm16_rgbx::plain_slots;
    for (const u16copies::CopyInfo& c : u16copies::kCopies) {
        if (!c.runs_here()) continue;
        const u16copies::Tables t = u16copies::tables_of(c);
        for (const Path& p : kPaths) {
            const std::string tail = std::string("/") + p.name + "/" + c.isa;
            benchmark::RegisterBenchmark(("span" + tail).c_str(), span_loop, t.plain[ps::kReadSpan_2d + p.s], p);
            benchmark::RegisterBenchmark(("read4_loop" + tail).c_str(), c.avx ? four_lane_loop_avx : four_lane_loop_sse,
                                         t.plain[ps::kRead4_2d + p.s], p);
        }
    }
    benchmark::RegisterBenchmark("memcpy_span_output", memcpy_loop);
    return 0;
}
const int registered = register_all();

}  // namespace
