// Four- and eight-lane 2D reads per copy and layout, nearest and linear (unnormalised clamp to
// edge), on row-contiguous and scattered coordinates, in samples per second; beside them four
// one-work-item reads per group of four, a scalar reference read and a memcpy of the output bytes.
// U16_BENCH_COMPARE adds another build's routines beside them (bench_common.h).
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <unorm16_rgbx/unorm16_rgbx.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_common.h"

namespace {

using unorm16_rgbx::ImageDescriptor;
using unorm16_rgbx::Vec256;

// Times reads through the function tables on one random image, using coordinates prepared ahead so
// that the timed loops do no more than load them and call. At start-up register_all() picks a
// routine by table slot for each copy, layout, sampler and coordinate pattern, and binds it to the
// loop that matches its signature. The loops share one Fixture, built when the first of them runs,
// and step through its groups in the same order, so rates for one pattern compare like with like.
// The scalar loop reads the same pixels without the tables.
constexpr int32_t kW = 512, kH = 256;
constexpr int kGroups = 1024;  // groups of eight coordinates cycled through

// Member order matters: image draws its bytes from rng, and pixels and desc are references into
// image, so both must be declared before what uses them. The references also tie a Fixture to its
// own image, so it is kept as one static object and not copied.
struct Fixture {
    std::mt19937 rng{1};
    u16bench::Image image{kW, kH, rng};
    const std::vector<uint8_t>& pixels = image.pixels;
    const ImageDescriptor& desc = image.desc;
    // Per pattern: x and y of kGroups * 8 lanes.
    std::vector<float> x[2], y[2];

    Fixture() {
        for (int p = 0; p < 2; ++p) {
            x[p].resize(kGroups * 8), y[p].resize(kGroups * 8);
            for (int g = 0; g < kGroups; ++g) {
                // The margins keep the row pattern away from the edges: x stays below 503.5 of 512
                // and y below 254.5 of 256, so no lane is clamped.
                const float bx = float(rng() % (kW - 16)), by = float(rng() % (kH - 2));
                const float t = float(rng() % 1024) / 1024.0f;
                for (int l = 0; l < 8; ++l) {
                    if (p == 0) {  // one row, consecutive columns, one fraction
                        // The half texel makes t the linear blend weight itself: bx = 10 and t =
                        // 0.25 give lane 0 x = 10.75, which lies 0.25 of the way from column 10 to
                        // column 11. With t = 0 the lanes fall on texel centres.
                        x[p][g * 8 + l] = bx + float(l) + 0.5f + t;
                        y[p][g * 8 + l] = by + 0.5f + t;
                    } else {       // anywhere
                        // Steps of 1/64 from 0 up to just under 512, so some lanes lie within half
                        // a texel of an edge and need the clamp.
                        x[p][g * 8 + l] = float(rng() % (kW * 64)) / 64.0f;
                        y[p][g * 8 + l] = float(rng() % (kH * 64)) / 64.0f;
                    }
                }
            }
        }
    }
};
Fixture& fx() {
    static Fixture f;
    return f;
}

// The four-lane reads return more than xmm0/ymm0, but the first register is enough to keep the
// work alive. The AVX10 loops are VEX-encoded so that no SSE/AVX transition is measured.
using u16bench::Read4Avx;
using u16bench::Read4Sse;
using Read8Sse = float* (*)(float*, const ImageDescriptor*, Vec256, Vec256);

// Groups are eight lanes apart here too, and the first four of each are read, so these lanes are a
// subset of those the eight-lane loops see.
void loop4_sse(benchmark::State& st, const void* fn, int pattern) {
    Fixture& f = fx();
    const auto read = reinterpret_cast<Read4Sse>(fn);
    int g = 0;
    for (auto _ : st) {
        const float* xs = &f.x[pattern][g * 8];
        const float* ys = &f.y[pattern][g * 8];
        benchmark::DoNotOptimize(read(&f.desc, _mm_loadu_ps(xs), _mm_loadu_ps(ys)));
        g = (g + 1) % kGroups;
    }
    st.SetItemsProcessed(st.iterations() * 4);
}
__attribute__((target("avx"))) void loop4_avx(benchmark::State& st, const void* fn, int pattern) {
    Fixture& f = fx();
    const auto read = reinterpret_cast<Read4Avx>(fn);
    int g = 0;
    for (auto _ : st) {
        const float* xs = &f.x[pattern][g * 8];
        const float* ys = &f.y[pattern][g * 8];
        benchmark::DoNotOptimize(read(&f.desc, _mm_loadu_ps(xs), _mm_loadu_ps(ys)));
        g = (g + 1) % kGroups;
    }
    _mm256_zeroupper();
    st.SetItemsProcessed(st.iterations() * 4);
}
void loop8_sse(benchmark::State& st, const void* fn, int pattern) {
    Fixture& f = fx();
    const auto read = reinterpret_cast<Read8Sse>(fn);
    // Eight lanes of four floats each, written by the routine through its first argument.
    alignas(32) float out[32];
    int g = 0;
    for (auto _ : st) {
        const float* xs = &f.x[pattern][g * 8];
        const float* ys = &f.y[pattern][g * 8];
        // Lanes 0-3 and 4-7 of each axis travel as two 128-bit halves.
        const Vec256 x{_mm_loadu_ps(xs), _mm_loadu_ps(xs + 4)}, y{_mm_loadu_ps(ys), _mm_loadu_ps(ys + 4)};
        benchmark::DoNotOptimize(read(out, &f.desc, x, y));
        benchmark::ClobberMemory();
        g = (g + 1) % kGroups;
    }
    st.SetItemsProcessed(st.iterations() * 8);
}
// The call passes __m256 by value, and those arguments travel in ymm registers only if the caller
// is built for AVX, hence the target attribute.
__attribute__((target("avx"))) void loop8_avx(benchmark::State& st, const void* fn, int pattern) {
    using Read8Avx = float* (*)(float*, const ImageDescriptor*, __m256, __m256);
    Fixture& f = fx();
    const auto read = reinterpret_cast<Read8Avx>(fn);
    alignas(32) float out[32];
    int g = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(read(out, &f.desc, _mm256_loadu_ps(&f.x[pattern][g * 8]),
                                      _mm256_loadu_ps(&f.y[pattern][g * 8])));
        benchmark::ClobberMemory();
        g = (g + 1) % kGroups;
    }
    // Clean upper halves for whatever runs next, even after a build that leaves them set.
    _mm256_zeroupper();
    st.SetItemsProcessed(st.iterations() * 8);
}
// Four one-work-item reads (transposed slot 512 + s) for the same four lanes.
void loop_one(benchmark::State& st, const void* fn, int pattern) {
    Fixture& f = fx();
    // This read takes one position per call, with x and y in the first two elements of a vector.
    const auto read = reinterpret_cast<__m128 (*)(const ImageDescriptor*, __m128)>(fn);
    int g = 0;
    for (auto _ : st) {
        for (int l = 0; l < 4; ++l) {
            benchmark::DoNotOptimize(
                read(&f.desc, _mm_setr_ps(f.x[pattern][g * 8 + l], f.y[pattern][g * 8 + l], 0.0f, 0.0f)));
        }
        g = (g + 1) % kGroups;
    }
    st.SetItemsProcessed(st.iterations() * 4);
}

// Scalar reference: plain C++ unnormalised clamp to edge, nearest or bilinear (scale, then lerp).
float chan(const Fixture& f, int32_t x, int32_t y, int c) {
    // Texels are three 16-bit channels, low byte first, and rows are packed, so column 3, row 2,
    // channel 1 starts at byte (2 x 512 + 3) x 6 + 2 = 6164. Nothing is checked here: callers pass
    // x and y already inside the image.
    const uint8_t* p = f.pixels.data() + (int64_t{y} * kW + x) * 6 + 2 * c;
    return float(p[0] | (p[1] << 8)) * (1.0f / 65535.0f);
}
void loop_scalar(benchmark::State& st, bool linear, int pattern) {
    Fixture& f = fx();
    float out[16];
    int g = 0;
    for (auto _ : st) {
        for (int l = 0; l < 4; ++l) {
            const float sx = std::fmax(std::fmin(f.x[pattern][g * 8 + l], float(kW)), 0.0f);
            const float sy = std::fmax(std::fmin(f.y[pattern][g * 8 + l], float(kH)), 0.0f);
            if (!linear) {
                // The clamp above lets a coordinate equal the size itself, so 512 truncates to
                // column 512 and the min brings it back to 511.
                const int32_t ix = std::min(int32_t(sx), kW - 1), iy = std::min(int32_t(sy), kH - 1);
                for (int c = 0; c < 3; ++c) out[l * 4 + c] = chan(f, ix, iy, c);
            } else {
                const float vx = sx - 0.5f, vy = sy - 0.5f;
                const float fx0 = std::floor(vx), fy0 = std::floor(vy);
                // The weights come from the unclamped floor, before the indices are limited.
                const float wx = vx - fx0, wy = vy - fy0;
                // Near the left edge, x = 0.25 gives vx = -0.25 and floor -1, so x0 and x1 both
                // become 0 and the blend returns column 0 whatever the weight. Using ceil instead
                // of floor + 1 makes x1 equal x0 at a texel centre, where the weight is 0. No
                // upper limit is needed on x0, since vx is at most 511.5.
                const int32_t x0 = std::max(int32_t(fx0), 0), x1 = std::min(int32_t(std::ceil(vx)), kW - 1);
                const int32_t y0 = std::max(int32_t(fy0), 0), y1 = std::min(int32_t(std::ceil(vy)), kH - 1);
                for (int c = 0; c < 3; ++c) {
                    const float a = chan(f, x0, y0, c), b = chan(f, x1, y0, c);
                    const float cc = chan(f, x0, y1, c), d = chan(f, x1, y1, c);
                    const float top = a + wx * (b - a), bottom = cc + wx * (d - cc);
                    out[l * 4 + c] = top + wy * (bottom - top);
                }
            }
            out[l * 4 + 3] = 1.0f;
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
        g = (g + 1) % kGroups;
    }
    st.SetItemsProcessed(st.iterations() * 4);
}
void loop_memcpy(benchmark::State& st) {
    // Four lanes of four floats make 64 bytes, counted as four items to match a four-lane read.
    // Being static, the buffers are allocated once however often the library calls this function.
    static const u16bench::Buffers buffers(2, 64);
    u16bench::memcpy_floor(st, buffers, 1, 64, 4);
}

const char* kPattern[] = {"row", "scattered"};

int register_all() {
    namespace ps = unorm16_rgbx::plain_slots;
    namespace ts = unorm16_rgbx::transposed_slots;
    const unsigned samplers[] = {2, 18};  // unnormalised clamp to edge: nearest, linear
    const std::vector<u16bench::Copy> builds = u16bench::copies();
    for (int p = 0; p < 2; ++p) {
        for (unsigned s : samplers) {
            // Bit 16 of the sampler index separates the two samplers used here: it is clear in 2
            // and set in 18.
            const std::string sw = s & 16 ? "linear" : "nearest";
            for (const u16bench::Copy& c : builds) {
                const std::string& suffix = c.suffix;
                for (bool tr : {false, true}) {
                    const std::string lay = tr ? "planes" : "pixels";
                    // A slot is the first index of its family plus the sampler index. Each layout
                    // has its own slot constants, so table and constant must be switched together.
                    const void* f4 = tr ? c.transposed[ts::kRead4_2d + s] : c.plain[ps::kRead4_2d + s];
                    const void* f8 = tr ? c.transposed[ts::kRead8_2d + s] : c.plain[ps::kRead8_2d + s];
                    const std::string tail = "/" + sw + "/" + kPattern[p] + "/" + lay + "/" + c.isa + suffix;
                    benchmark::RegisterBenchmark(("read4" + tail).c_str(), c.avx ? loop4_avx : loop4_sse, f4, p);
                    benchmark::RegisterBenchmark(("read8" + tail).c_str(), c.avx ? loop8_avx : loop8_sse, f8, p);
                }
                // Registered outside the layout loop, because the one-work-item read is taken from
                // the transposed table alone and would otherwise appear twice under one name.
                benchmark::RegisterBenchmark(("one_item_x4/" + sw + "/" + kPattern[p] + "/" + c.isa + suffix).c_str(),
                                             loop_one, c.transposed[ts::kRead_2d_ff + s], p);
            }
            // The scalar loop depends on no copy, so it is registered once per sampler and
            // pattern.
            benchmark::RegisterBenchmark(("scalar_reference/" + sw + "/" + kPattern[p]).c_str(), loop_scalar,
                                         (s & 16) != 0, p);
        }
    }
    benchmark::RegisterBenchmark("memcpy_64_bytes", loop_memcpy);
    return 0;
}
// Initialising this constant runs the registration before main, which is when the library must
// already know the benchmarks.
const int kRegistered = register_all();

}  // namespace
