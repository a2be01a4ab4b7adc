// One-work-item nearest reads per copy, through the transposed table slots, beside a plain scalar
// loop computing the same 2D clamp-to-edge read. Items are reads.
#include <benchmark/benchmark.h>
#include <immintrin.h>
#include <unorm16_rgbx/unorm16_rgbx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "copies.h"

namespace {

namespace api = unorm16_rgbx;

struct NearestImage {
    static constexpr int kW = 256, kH = 128, kD = 16;
    api::ConstantBlocks blocks;
    std::vector<uint8_t> pixels;
    alignas(16) api::ImageDescriptor desc{};
    NearestImage() : pixels(std::size_t{6} * kW * kH * kD) {
        api::fill_constant_blocks(blocks);
        uint32_t x = 12345;
        for (auto& b : pixels) b = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
        const int m[3] = {kW - 1, kH - 1, kD - 1};
        for (int k = 0; k < 3; ++k) {
            desc.maxIndex[k] = m[k];
            desc.size[k] = static_cast<float>(m[k] + 1);
        }
        desc.rowPitch = 6 * kW;
        desc.slicePitch = int64_t{6} * kW * kH;
        desc.data = pixels.data();
        desc.readConstants = blocks.readAnchor();
        desc.writeConstants = blocks.writeAnchor();
    }
};

NearestImage& image() {
    static NearestImage img;
    return img;
}

// Normalised coordinates a little beyond [0, 1] on x, y, z (layer in texels for arrays).
struct Coord {
    float v[4];
};
const std::vector<Coord>& coords() {
    static const std::vector<Coord> c = [] {
        std::vector<Coord> v(4096);
        uint32_t x = 99;
        auto next = [&] { return static_cast<float>((x = x * 1664525u + 1013904223u) >> 8) / 16777216.0f; };
        for (auto& e : v) e = Coord{{next() * 1.2f - 0.1f, next() * 1.2f - 0.1f, next() * 1.2f - 0.1f, 0.0f}};
        return v;
    }();
    return c;
}

const void* const* table(int copy) { return u16copies::tables_of(u16copies::kCopies[copy]).transposed; }
bool runnable(int copy) { return u16copies::kCopies[copy].runs_here(); }

// args: copy (0 AVX10, 1 SSE41, 2 SSE3), slot
void BM_NearestRead(benchmark::State& state) {
    const int copy = static_cast<int>(state.range(0));
    if (!runnable(copy)) {
        state.SkipWithError("copy not supported by this processor");
        return;
    }
    const auto fn = reinterpret_cast<api::ReadFloatAtFloatFn>(table(copy)[state.range(1)]);
    const api::ImageDescriptor* d = &image().desc;
    const auto& c = coords();
    std::size_t i = 0;
    for (auto _ : state) {
        __m128 r = fn(d, _mm_loadu_ps(c[i].v));
        benchmark::DoNotOptimize(r);
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void NearestArgs(benchmark::internal::Benchmark* b) {
    namespace ts = api::transposed_slots;
    const int64_t slots[] = {
        ts::kRead_2d_ff + 10,      // 2D normalised clamp to edge
        ts::kRead_2d_ff + 11,      // 2D normalised repeat
        ts::kRead_2d_ff + 12,      // 2D normalised mirrored repeat
        ts::kRead_2d_ff + 1,       // 2D unnormalised clamp to border
        ts::kRead_3d_ff + 10,      // 3D normalised clamp to edge
        ts::kRead_2d_arr_ff + 11,  // 2D array normalised repeat
    };
    b->ArgNames({"copy", "slot"});
    for (int64_t s : slots)
        for (int64_t copy = 0; copy < 3; ++copy) b->Args({copy, s});
}
BENCHMARK(BM_NearestRead)->Apply(NearestArgs);

// The same 2D normalised clamp-to-edge read as plain scalar C++ (no intrinsics in the loop body).
void BM_NearestScalarLoop2dEdge(benchmark::State& state) {
    const api::ImageDescriptor& d = image().desc;
    const auto& c = coords();
    const auto* base = static_cast<const uint8_t*>(d.data);
    const float scale = 1.0f / 65535.0f;
    std::size_t i = 0;
    for (auto _ : state) {
        float xy[4];
        std::memcpy(xy, c[i].v, 16);
        int idx[2];
        for (int a = 0; a < 2; ++a) {
            const float n = d.size[a];
            const float s = std::isnan(xy[a]) ? 1.0f : std::max(std::min(xy[a], 1.0f), 0.0f);
            const float u = n * s;
            idx[a] = static_cast<int>(u) - (u >= n ? 1 : 0);
        }
        const uint8_t* p = base + int64_t{idx[1]} * d.rowPitch + 6 * int64_t{idx[0]};
        float out[4];
        for (int ch = 0; ch < 3; ++ch) out[ch] = static_cast<float>(p[2 * ch] | (p[2 * ch + 1] << 8)) * scale;
        out[3] = 1.0f;
        benchmark::DoNotOptimize(out);
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_NearestScalarLoop2dEdge);

}  // namespace
