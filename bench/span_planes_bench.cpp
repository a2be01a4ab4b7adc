// Span reads into channel planes per copy and path, in pixels per second; beside each, in the
// same run, the loop it replaces (the transposed four-lane read of the same setting called once
// per group of four, at the same coordinates) and a memcpy of the same output bytes.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <unorm16_rgbx/unorm16_rgbx.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "copies.h"

namespace {

using unorm16_rgbx::ImageDescriptor;

constexpr int32_t kW = 1024, kH = 600;
constexpr uint64_t kCount = 512;  // pixels per span
constexpr std::size_t kBytes = kCount * 4;  // bytes per channel array

struct Fixture {
    unorm16_rgbx::ConstantBlocks blocks;
    std::vector<uint8_t> pixels;
    alignas(16) ImageDescriptor desc{};
    alignas(64) float out[4][kCount];
    alignas(64) float src[4][kCount];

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
        std::memset(src, 1, sizeof(src));
    }
};
Fixture& fx() {
    static Fixture f;
    return f;
}

struct Path {
    const char* name;
    unsigned sampler;
    float ox, oy, dx, dy;
};
// Each span stays inside the image except where the path is about its edges.
const Path kPaths[] = {
    {"nearest_row", 1, 100.25f, 10.5f, 1, 0},
    {"linear_edge_row_blend", 18, 100.75f, 10.25f, 1, 0},
    {"linear_edge_row_centre", 18, 100.5f, 10.5f, 1, 0},
    {"linear_edge_row_blend_x", 18, 100.75f, 10.5f, 1, 0},
    {"linear_edge_row_blend_y", 18, 100.5f, 10.25f, 1, 0},
    {"linear_edge_row_step2", 18, 10.75f, 10.25f, 2, 0},
    {"linear_border_row_blend", 17, 100.75f, 10.25f, 1, 0},
    {"linear_border_row_back", 17, 900.75f, 10.25f, -1, 0},
    {"linear_edge_sloped", 18, 100.75f, 10.25f, 1, 1},
    {"linear_border_sloped", 17, 100.75f, 10.25f, 1, 1},
    {"linear_edge_fractional", 18, 100.75f, 10.25f, 0.75f, 0},
    {"linear_border_fractional", 17, 100.75f, 10.25f, 0.75f, 0},
    {"linear_edge_general", 18, 100.75f, 10.25f, 0.3f, 0.01f},
    {"linear_border_general", 17, 100.75f, 10.25f, 0.3f, 0.01f},
    {"nearest_general", 1, 100.25f, 10.5f, 0.7f, 0.3f},
    {"normalised_linear_walk", 26, 0.1f, 0.02f, 0.001f, 0.0001f},
};

void span(benchmark::State& st, const void* const* transposed, const Path& p) {
    Fixture& f = fx();
    const auto fn = reinterpret_cast<unorm16_rgbx::ReadSpanTransposedFn>(
        transposed[unorm16_rgbx::transposed_slots::kReadSpan_2d + p.sampler]);
    const __m128 o = _mm_setr_ps(p.ox, p.oy, 0, 0), s = _mm_setr_ps(p.dx, p.dy, 0, 0);
    for (auto _ : st) {
        benchmark::DoNotOptimize(fn(&f.desc, o, s, 0, kCount, f.out[0], f.out[1], f.out[2], f.out[3]));
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * kCount);
}

// The loop a span read replaces: one four-lane read per group at the span's coordinates, its
// four planes stored to the four arrays. The read returns them in xmm0..xmm3 (ymm0, ymm1 in
// AVX10); the registers after the first are taken right after the call.
template <typename CallAndStore>
__attribute__((always_inline)) inline void four_lane_pass(const Path& p, CallAndStore call_and_store) {
    Fixture& f = fx();
    const __m128 ox = _mm_set1_ps(p.ox), oy = _mm_set1_ps(p.oy), dx = _mm_set1_ps(p.dx), dy = _mm_set1_ps(p.dy);
    __m128 idx = _mm_setr_ps(0, 1, 2, 3);
    for (uint64_t g = 0; g < kCount / 4; ++g) {
        call_and_store(&f.desc, _mm_add_ps(ox, _mm_mul_ps(dx, idx)), _mm_add_ps(oy, _mm_mul_ps(dy, idx)), 4 * g);
        idx = _mm_add_ps(idx, _mm_set1_ps(4.0f));
    }
    benchmark::ClobberMemory();
}

void loop4_sse(benchmark::State& st, const void* fn, const Path& p) {
    Fixture& f = fx();
    const auto read = reinterpret_cast<__m128 (*)(const ImageDescriptor*, __m128, __m128)>(fn);
    for (auto _ : st) {
        four_lane_pass(p, [&](const ImageDescriptor* d, __m128 x, __m128 y, uint64_t at) {
            const __m128 r0 = read(d, x, y);
            register __m128 r1 asm("xmm1");
            register __m128 r2 asm("xmm2");
            register __m128 r3 asm("xmm3");
            asm volatile("" : "=x"(r1), "=x"(r2), "=x"(r3));
            _mm_store_ps(f.out[0] + at, r0);
            _mm_store_ps(f.out[1] + at, r1);
            _mm_store_ps(f.out[2] + at, r2);
            _mm_store_ps(f.out[3] + at, r3);
        });
    }
    st.SetItemsProcessed(st.iterations() * kCount);
}
__attribute__((target("avx"))) void loop4_avx(benchmark::State& st, const void* fn, const Path& p) {
    Fixture& f = fx();
    const auto read = reinterpret_cast<__m256 (*)(const ImageDescriptor*, __m128, __m128)>(fn);
    for (auto _ : st) {
        four_lane_pass(p, [&](const ImageDescriptor* d, __m128 x, __m128 y, uint64_t at) __attribute__((target("avx"))) {
            const __m256 r0 = read(d, x, y);
            register __m256 r1 asm("xmm1");
            asm volatile("" : "=x"(r1));
            _mm_store_ps(f.out[0] + at, _mm256_castps256_ps128(r0));
            _mm_store_ps(f.out[1] + at, _mm256_extractf128_ps(r0, 1));
            _mm_store_ps(f.out[2] + at, _mm256_castps256_ps128(r1));
            _mm_store_ps(f.out[3] + at, _mm256_extractf128_ps(r1, 1));
        });
    }
    _mm256_zeroupper();
    st.SetItemsProcessed(st.iterations() * kCount);
}

void copy_out(benchmark::State& st) {
    Fixture& f = fx();
    for (auto _ : st) {
        for (int c = 0; c < 4; ++c) std::memcpy(f.out[c], f.src[c], kBytes);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * kCount);
}

const bool registered = [] {
    benchmark::RegisterBenchmark("span_planes/memcpy_out", copy_out);
    for (const u16copies::CopyInfo& c : u16copies::kCopies) {
        if (!c.runs_here()) continue;
        const void* const* transposed = u16copies::tables_of(c).transposed;
        for (const Path& p : kPaths) {
            const std::string base = std::string("span_planes/") + c.isa + "/" + p.name;
            benchmark::RegisterBenchmark((base + "/span").c_str(), span, transposed, p);
            const void* fn = transposed[unorm16_rgbx::transposed_slots::kRead4_2d + p.sampler];
            if (c.avx) benchmark::RegisterBenchmark((base + "/read4_loop").c_str(), loop4_avx, fn, p);
            else benchmark::RegisterBenchmark((base + "/read4_loop").c_str(), loop4_sse, fn, p);
        }
    }
    return true;
}();

}  // namespace
