// One-work-item linear reads (2D, 3D, 2D arrays) per copy, beside a plain scalar loop computing
// the same clamp-to-edge bilinear sample and a memcpy of the same output bytes. Items are reads.
#include <benchmark/benchmark.h>
#include <immintrin.h>
#include <unorm16_rgbx/unorm16_rgbx.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "copies.h"

namespace {

namespace api = unorm16_rgbx;

// Measures one linear sample per call, through a routine taken from each copy's transposed table,
// on a shared 64 x 64 x 64 random image. Before main, the initialiser of registered combines each
// runnable copy with a read family and a sampler setting, and hands the resulting pointer to
// BM_LinearRead. That function prepares 1024 coordinates outside the timed loop and cycles through
// them. The scalar reference uses the same image and the same unnormalised coordinates, so its
// rate can be set beside the 2D reads.
struct CopyTable {
    const char* isa;
    const void* const* table;
    bool runnable;
};

std::vector<CopyTable> copies() {
    std::vector<CopyTable> out;
    for (const u16copies::CopyInfo& c : u16copies::kCopies) {
        // Copies this processor cannot run are listed too, so whoever calls a routine from the
        // table must test runnable first.
        out.push_back({c.isa, u16copies::tables_of(c).transposed, c.runs_here()});
    }
    return out;
}

// A 64 x 64 image (64 layers or slices) with random texels.
struct BenchImage {
    static constexpr int kW = 64, kH = 64, kD = 64;
    api::ConstantBlocks blocks;
    std::vector<uint8_t> pixels;
    // Points into blocks and pixels of the same object, so a copied BenchImage would still refer
    // to the original's memory.
    api::ImageDescriptor desc;

    BenchImage() : pixels(size_t{6} * kW * kH * kD) {
        api::fill_constant_blocks(blocks);
        uint32_t x = 12345;
        // A linear congruential generator with a fixed seed, so every run sees the same texels.
        // The top byte is used because the low bits of such a generator repeat after short
        // periods.
        for (auto& b : pixels) b = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
        desc = {};
        const int32_t m[4] = {kW - 1, kH - 1, kD - 1, 0};
        for (int k = 0; k < 4; ++k) {
            desc.maxIndex[k] = m[k];
            desc.size[k] = static_cast<float>(m[k] + 1);
        }
        desc.rowPitch = 6 * kW;
        desc.slicePitch = desc.rowPitch * kH;
        desc.data = pixels.data();
        desc.readConstants = blocks.readAnchor();
        desc.writeConstants = blocks.writeAnchor();
    }
};

BenchImage& image() {
    static BenchImage img;
    return img;
}

// The alignment is required by the _mm_load_ps in BM_LinearRead.
struct alignas(16) Coord {
    float v[4];
};

// Coordinates off texel centres on every axis, so every blend is made.
std::vector<Coord> coordinates(bool normalized) {
    std::vector<Coord> c;
    uint32_t x = 99;
    // Keeps the top 24 bits and divides by 2^24, which a float holds exactly, so the result is at
    // least 0 and below 1.
    auto next = [&] { return static_cast<float>((x = x * 1664525u + 1013904223u) >> 8) / 16777216.0f; };
    for (int i = 0; i < 1024; ++i) {
        // Positions run from 1 to 62, so a sample's two neighbours on an axis stay within 0 and 62
        // of the 64 texels. The scalar reference relies on this range.
        float u = 1.0f + 61.0f * next(), v = 1.0f + 61.0f * next(), w = 1.0f + 61.0f * next();
        if (normalized) {
            u /= 64.0f;
            v /= 64.0f;
            w /= 64.0f;
        }
        c.push_back(Coord{{u, v, w, 0.0f}});
    }
    return c;
}

void BM_LinearRead(benchmark::State& state, const void* fn, bool normalized) {
    const auto f = reinterpret_cast<api::ReadFloatAtFloatFn>(fn);
    const std::vector<Coord> coords = coordinates(normalized);
    const api::ImageDescriptor* d = &image().desc;
    std::size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index and works only because coordinates() returns exactly 1024
        // entries, a power of two.
        __m128 r = f(d, _mm_load_ps(coords[i++ & 1023].v));
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// Plain scalar clamp-to-edge bilinear read of the same image, unnormalised coordinates.
void BM_ScalarReference2d(benchmark::State& state) {
    const std::vector<Coord> coords = coordinates(false);
    const BenchImage& img = image();
    std::size_t i = 0;
    for (auto _ : state) {
        float c[4];
        std::memcpy(c, coords[i++ & 1023].v, 16);
        float out[4];
        const float ux = c[0] - 0.5f, uy = c[1] - 0.5f;
        const float fx = std::floor(ux), fy = std::floor(uy);
        // No index is clamped: x0 lies between 0 and 61, so x0 + 1 is at most 62. The cast equals
        // the floor because the values are not negative.
        const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
        const float wx = ux - fx, wy = uy - fy;
        for (int ch = 0; ch < 3; ++ch) {
            auto t = [&](int x, int y) {
                const uint8_t* p = img.pixels.data() + y * img.desc.rowPitch + 6 * x + 2 * ch;
                return static_cast<float>(p[0] | (p[1] << 8));
            };
            const float top = t(x0, y0) + wx * (t(x0 + 1, y0) - t(x0, y0));
            const float bot = t(x0, y0 + 1) + wx * (t(x0 + 1, y0 + 1) - t(x0, y0 + 1));
            // Blending is done on raw values from 0 to 65535, and one multiplication at the end
            // scales the result to 0..1.
            out[ch] = (top + wy * (bot - top)) * (1.0f / 65535.0f);
        }
        out[3] = 1.0f;
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ScalarReference2d);

void BM_Memcpy16(benchmark::State& state) {
    alignas(16) float src[4] = {0.1f, 0.2f, 0.3f, 1.0f}, dst[4];
    for (auto _ : state) {
        // Makes the compiler assume src may have changed, so the copy cannot be folded into
        // constants or moved out of the loop.
        benchmark::DoNotOptimize(src);
        std::memcpy(dst, src, 16);
        benchmark::DoNotOptimize(dst);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Memcpy16);

const int registered = [] {
    struct Family {
        const char* name;
        std::size_t block;
    };
    const Family families[] = {{"2d", api::transposed_slots::kRead_2d_ff},
                               {"3d", api::transposed_slots::kRead_3d_ff},
                               {"2d_arr", api::transposed_slots::kRead_2d_arr_ff}};
    struct Setting {
        const char* name;
        unsigned index;
        bool normalized;
    };
    // The flag only chooses the coordinates; the index chooses the routine. The two must agree, or
    // a routine would get positions in the wrong units.
    const Setting settings[] = {{"unnorm_edge", 18, false}, {"unnorm_border", 17, false},
                                {"norm_repeat", 27, true}};
    for (const CopyTable& c : copies()) {
        // Calling a routine built for instructions the processor lacks would stop the whole run.
        if (!c.runnable) continue;
        for (const Family& f : families) {
            for (const Setting& s : settings) {
                const std::string name = std::string("LinearRead/") + f.name + "/" + s.name + "/" + c.isa;
                benchmark::RegisterBenchmark(name.c_str(), BM_LinearRead, c.table[f.block + s.index],
                                             s.normalized);
            }
        }
    }
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();
