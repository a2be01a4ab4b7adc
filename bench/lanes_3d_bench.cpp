// Four-lane 3D reads per copy and layout, nearest and linear (unnormalised clamp to edge), along a
// row and scattered through the volume, in samples per second; beside them four one-work-item 3D
// reads per group of four and a scalar reference read. The floor of 64 output bytes per call is
// the lane benchmarks' memcpy_64_bytes in the same run.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <unorm16_rgbx/unorm16_rgbx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "copies.h"

namespace {

using unorm16_rgbx::ImageDescriptor;

constexpr int32_t kW = 128, kH = 64, kD = 32;
constexpr int kGroups = 1024;  // groups of four coordinates cycled through

struct Volume {
    unorm16_rgbx::ConstantBlocks blocks;
    std::vector<uint8_t> pixels;
    alignas(16) ImageDescriptor desc{};
    // Per pattern: x, y and z of kGroups * 4 lanes.
    std::vector<float> x[2], y[2], z[2];

    Volume() : pixels(size_t(kW) * kH * kD * 6) {
        unorm16_rgbx::fill_constant_blocks(blocks);
        std::mt19937 rng(1);
        for (auto& b : pixels) b = uint8_t(rng());
        desc.maxIndex[0] = kW - 1, desc.maxIndex[1] = kH - 1, desc.maxIndex[2] = kD - 1;
        desc.size[0] = float(kW), desc.size[1] = float(kH), desc.size[2] = float(kD);
        desc.rowPitch = int64_t{kW} * 6;
        desc.slicePitch = desc.rowPitch * kH;
        desc.data = pixels.data();
        desc.readConstants = blocks.readAnchor();
        desc.writeConstants = blocks.writeAnchor();
        for (int p = 0; p < 2; ++p) {
            x[p].resize(kGroups * 4), y[p].resize(kGroups * 4), z[p].resize(kGroups * 4);
            for (int g = 0; g < kGroups; ++g) {
                const float bx = float(rng() % (kW - 8)), by = float(rng() % (kH - 2)), bz = float(rng() % (kD - 2));
                const float t = float(rng() % 1024) / 1024.0f;
                for (int l = 0; l < 4; ++l) {
                    const int i = g * 4 + l;
                    if (p == 0) {  // one row, consecutive columns, one fraction
                        x[p][i] = bx + float(l) + 0.5f + t;
                        y[p][i] = by + 0.5f + t;
                        z[p][i] = bz + 0.5f + t;
                    } else {  // anywhere in the volume
                        x[p][i] = float(rng() % (kW * 64)) / 64.0f;
                        y[p][i] = float(rng() % (kH * 64)) / 64.0f;
                        z[p][i] = float(rng() % (kD * 64)) / 64.0f;
                    }
                }
            }
        }
    }
};
Volume& vol() {
    static Volume v;
    return v;
}

// The slot types of the header. It declares the AVX10 one only where the including code is built
// for AVX, which this file is not: that one is the SSE type's arguments with the AVX10 result.
template <class... Args>
auto avx10_result(__m128 (*)(Args...)) -> __m256 (*)(Args...);
using Read4_3dSse = unorm16_rgbx::Read4_3dSseFn;
using Read4_3dAvx = decltype(avx10_result(Read4_3dSse{}));

// The four-lane reads return more than xmm0/ymm0, but the first register keeps the work alive.
// The AVX10 loop is compiled for AVX, so that no SSE/AVX transition is measured.
template <class Read4>
__attribute__((always_inline)) inline void loop4(benchmark::State& st, const void* fn, int pattern) {
    Volume& v = vol();
    const auto read = reinterpret_cast<Read4>(fn);
    int g = 0;
    for (auto _ : st) {
        const int i = g * 4;
        benchmark::DoNotOptimize(read(&v.desc, _mm_loadu_ps(&v.x[pattern][i]), _mm_loadu_ps(&v.y[pattern][i]),
                                      _mm_loadu_ps(&v.z[pattern][i])));
        g = (g + 1) % kGroups;
    }
    st.SetItemsProcessed(st.iterations() * 4);
}
void loop4_sse(benchmark::State& st, const void* fn, int pattern) { loop4<Read4_3dSse>(st, fn, pattern); }
__attribute__((target("avx"))) void loop4_avx(benchmark::State& st, const void* fn, int pattern) {
    loop4<Read4_3dAvx>(st, fn, pattern);
    _mm256_zeroupper();
}
// Four one-work-item reads (transposed slot 1280 + s) for the same four lanes.
void loop_one(benchmark::State& st, const void* fn, int pattern) {
    Volume& v = vol();
    const auto read = reinterpret_cast<unorm16_rgbx::ReadFloatAtFloatFn>(fn);
    int g = 0;
    for (auto _ : st) {
        for (int l = 0; l < 4; ++l) {
            const int i = g * 4 + l;
            benchmark::DoNotOptimize(read(&v.desc, _mm_setr_ps(v.x[pattern][i], v.y[pattern][i], v.z[pattern][i], 0.0f)));
        }
        g = (g + 1) % kGroups;
    }
    st.SetItemsProcessed(st.iterations() * 4);
}

// Scalar reference: plain C++ unnormalised clamp to edge, nearest or trilinear (scale, then lerp).
float chan(const Volume& v, int32_t x, int32_t y, int32_t z, int c) {
    const uint8_t* p = v.pixels.data() + ((int64_t{z} * kH + y) * kW + x) * 6 + 2 * c;
    return float(p[0] | (p[1] << 8)) * (1.0f / 65535.0f);
}
float lerp(float a, float b, float w) { return a + w * (b - a); }
void loop_scalar(benchmark::State& st, bool linear, int pattern) {
    Volume& v = vol();
    float out[16];
    int g = 0;
    const int32_t size[3] = {kW, kH, kD};
    for (auto _ : st) {
        for (int l = 0; l < 4; ++l) {
            const int i = g * 4 + l;
            const float s[3] = {v.x[pattern][i], v.y[pattern][i], v.z[pattern][i]};
            int32_t i0[3], i1[3];
            float w[3];
            for (int a = 0; a < 3; ++a) {
                const float c = std::fmax(std::fmin(s[a], float(size[a])), 0.0f);
                if (!linear) {
                    i0[a] = std::min(int32_t(c), size[a] - 1);
                    continue;
                }
                const float u = c - 0.5f, f = std::floor(u);
                w[a] = u - f;
                i0[a] = std::max(int32_t(f), 0);
                i1[a] = std::min(int32_t(std::ceil(u)), size[a] - 1);
            }
            for (int c = 0; c < 3; ++c) {
                if (!linear) {
                    out[l * 4 + c] = chan(v, i0[0], i0[1], i0[2], c);
                    continue;
                }
                float slice[2];
                for (int k = 0; k < 2; ++k) {
                    const int32_t zz = k ? i1[2] : i0[2];
                    const float top = lerp(chan(v, i0[0], i0[1], zz, c), chan(v, i1[0], i0[1], zz, c), w[0]);
                    const float bottom = lerp(chan(v, i0[0], i1[1], zz, c), chan(v, i1[0], i1[1], zz, c), w[0]);
                    slice[k] = lerp(top, bottom, w[1]);
                }
                out[l * 4 + c] = lerp(slice[0], slice[1], w[2]);
            }
            out[l * 4 + 3] = 1.0f;
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
        g = (g + 1) % kGroups;
    }
    st.SetItemsProcessed(st.iterations() * 4);
}
const char* kPattern[] = {"row", "scattered"};

int register_all() {
    namespace slots = unorm16_rgbx;
    const unsigned samplers[] = {2, 18};  // unnormalised clamp to edge: nearest, linear
    for (int p = 0; p < 2; ++p) {
        for (unsigned s : samplers) {
            const std::string sw = s & 16 ? "linear" : "nearest";
            for (const u16copies::CopyInfo& c : u16copies::kCopies) {
                if (!c.runs_here()) continue;
                const u16copies::Tables t = u16copies::tables_of(c);
                for (bool tr : {false, true}) {
                    const void* f4 = tr ? t.transposed[slots::transposed_slots::kRead4_3d + s]
                                        : t.plain[slots::plain_slots::kRead4_3d + s];
                    const std::string name = "read4_3d/" + sw + "/" + kPattern[p] + "/" + (tr ? "planes" : "pixels") +
                                             "/" + c.isa;
                    benchmark::RegisterBenchmark(name.c_str(), c.avx ? loop4_avx : loop4_sse, f4, p);
                }
                benchmark::RegisterBenchmark(("one_item_3d_x4/" + sw + "/" + kPattern[p] + "/" + c.isa).c_str(),
                                             loop_one, t.transposed[slots::transposed_slots::kRead_3d_ff + s], p);
            }
            benchmark::RegisterBenchmark(("scalar_reference_3d/" + sw + "/" + kPattern[p]).c_str(), loop_scalar,
                                         (s & 16) != 0, p);
        }
    }
    return 0;
}
const int kRegistered = register_all();

}  // namespace
