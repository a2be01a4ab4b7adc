// What the benchmarks share: the test image and its descriptor, the copies to measure (the linked
// library's and, with U16_BENCH_COMPARE, another build's), the four-lane read loop that the
// multi-lane and span reads are measured beside, the memcpy floor, and the cases, image and
// registration of the span benchmarks of both layouts.
//
// U16_BENCH_COMPARE=/path/to/libunorm16_rgbx.so adds the same routines of that build, named with
// the suffix "@compare", so that two builds are measured side by side in one run.
#pragma once

#include <benchmark/benchmark.h>
#include <dlfcn.h>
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

namespace u16bench {

using unorm16_rgbx::ImageDescriptor;

// ---- the image ----
// A w x h image of random bytes, rows packed, with its constant blocks and descriptor.
struct Image {
    unorm16_rgbx::ConstantBlocks blocks;
    std::vector<uint8_t> pixels;
    alignas(16) ImageDescriptor desc{};

    Image(int32_t w, int32_t h, std::mt19937& rng) : pixels(size_t(w) * size_t(h) * 6) {
        unorm16_rgbx::fill_constant_blocks(blocks);
        for (auto& b : pixels) b = uint8_t(rng());
        desc.maxIndex[0] = w - 1, desc.maxIndex[1] = h - 1;
        desc.size[0] = float(w), desc.size[1] = float(h);
        desc.rowPitch = int64_t{w} * 6;
        desc.data = pixels.data();
        desc.readConstants = blocks.readAnchor();
        desc.writeConstants = blocks.writeAnchor();
    }
};

// ---- output buffers ----
// Buffers in one page-aligned block, each starting 1 KiB past a page boundary after the one
// before. Buffers that follow each other on the heap can lie a multiple of 4 KiB apart, and a
// copy or a store stream between such buffers stalls on that distance: the floor would be wrong.
class Buffers {
public:
    Buffers(std::size_t count, std::size_t bytes)
        : stride_((bytes + 4095) / 4096 * 4096 + 1024),
          block_(static_cast<uint8_t*>(std::aligned_alloc(4096, (stride_ * count + 4095) / 4096 * 4096)), &std::free) {
        std::memset(block_.get(), 1, stride_ * count);
    }
    float* operator[](std::size_t i) const { return reinterpret_cast<float*>(block_.get() + i * stride_); }

private:
    std::size_t stride_;
    std::unique_ptr<uint8_t, decltype(&std::free)> block_;
};

// The memcpy floor: `parts` copies of `bytes` each per iteration, from buffers parts .. 2 parts - 1
// to buffers 0 .. parts - 1 (the outputs), counted as `items`.
inline void memcpy_floor(benchmark::State& st, const Buffers& b, int parts, std::size_t bytes, int64_t items) {
    for (auto _ : st) {
        for (int c = 0; c < parts; ++c) std::memcpy(b[c], b[parts + c], bytes);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * items);
    st.SetBytesProcessed(st.iterations() * int64_t(bytes) * parts);
}

// ---- the copies ----
struct Copy {
    const char* isa;
    const void* const* plain;
    const void* const* transposed;
    bool avx;
    std::string suffix;  // "" for the linked library, "@compare" for the other build
};

// The linked library's copies that this processor runs, then those of the U16_BENCH_COMPARE build.
inline std::vector<Copy> copies() {
    std::vector<Copy> out;
    for (const u16copies::CopyInfo& c : u16copies::kCopies) {
        if (!c.runs_here()) continue;
        const u16copies::Tables t = u16copies::tables_of(c);
        out.push_back({c.isa, t.plain, t.transposed, c.avx, ""});
    }
    const char* path = std::getenv("U16_BENCH_COMPARE");
    if (!path || !*path) return out;
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return out;
    for (const u16copies::CopyInfo& c : u16copies::kCopies) {
        if (!c.runs_here()) continue;
        const std::string isa = c.isa;
        const auto* plain = static_cast<const void* const*>(dlsym(lib, ("__FunctionTable_" + isa).c_str()));
        const auto* tr = static_cast<const void* const*>(dlsym(lib, ("__FunctionTableTransposed_" + isa).c_str()));
        if (plain && tr) out.push_back({c.isa, plain, tr, c.avx, "@compare"});
    }
    return out;
}

// ---- the four-lane read loop ----
// The four vectors a four-lane 2D read returns: xmm0..xmm3, or ymm0 and ymm1 in AVX10 (lanes
// 0-3 of each first).
struct Four {
    __m128 v0, v1, v2, v3;
};
using Read4Sse = __m128 (*)(const ImageDescriptor*, __m128, __m128);
using Read4Avx = __m256 (*)(const ImageDescriptor*, __m128, __m128);

// One call; the registers after the first are taken right after it.
__attribute__((always_inline)) inline Four read4_sse(const void* fn, const ImageDescriptor* d, __m128 x, __m128 y) {
    const __m128 r0 = reinterpret_cast<Read4Sse>(fn)(d, x, y);
    register __m128 r1 asm("xmm1");
    register __m128 r2 asm("xmm2");
    register __m128 r3 asm("xmm3");
    asm volatile("" : "=x"(r1), "=x"(r2), "=x"(r3));
    return {r0, r1, r2, r3};
}
__attribute__((target("avx"), always_inline)) inline Four read4_avx(const void* fn, const ImageDescriptor* d,
                                                                   __m128 x, __m128 y) {
    const __m256 r0 = reinterpret_cast<Read4Avx>(fn)(d, x, y);
    register __m256 r1 asm("xmm1");
    asm volatile("" : "=x"(r1));
    return {_mm256_castps256_ps128(r0), _mm256_extractf128_ps(r0, 1), _mm256_castps256_ps128(r1),
            _mm256_extractf128_ps(r1, 1)};
}

// A line of a span: origin and step per axis; group g's lanes sample o + s x (4g + k).
struct Line {
    float ox, oy, dx, dy;
};

// The loop a span read replaces: the four-lane read `fn` once per group at the span's
// coordinates (the index carried and advanced by 4.0, as the spans carry it), each result handed
// to `put(g, four)`, which stores it. The AVX10 loop is VEX-encoded so that no SSE/AVX transition
// is measured, and leaves the upper halves clean. The two bodies are one text twice: a function
// built for AVX cannot be inlined into one built without it, so one shared loop would call its
// read through a function of its own.
template <class Put>
__attribute__((always_inline)) inline void four_lane_pass_sse(const void* fn, const ImageDescriptor* d,
                                                              const Line& l, uint64_t groups, Put&& put) {
    const __m128 ox = _mm_set1_ps(l.ox), oy = _mm_set1_ps(l.oy), dx = _mm_set1_ps(l.dx), dy = _mm_set1_ps(l.dy);
    __m128 idx = _mm_setr_ps(0, 1, 2, 3);
    for (uint64_t g = 0; g < groups; ++g) {
        put(g, read4_sse(fn, d, _mm_add_ps(ox, _mm_mul_ps(dx, idx)), _mm_add_ps(oy, _mm_mul_ps(dy, idx))));
        idx = _mm_add_ps(idx, _mm_set1_ps(4.0f));
    }
    benchmark::ClobberMemory();
}
template <class Put>
__attribute__((target("avx"), always_inline)) inline void four_lane_pass_avx(const void* fn, const ImageDescriptor* d,
                                                                            const Line& l, uint64_t groups, Put&& put) {
    const __m128 ox = _mm_set1_ps(l.ox), oy = _mm_set1_ps(l.oy), dx = _mm_set1_ps(l.dx), dy = _mm_set1_ps(l.dy);
    __m128 idx = _mm_setr_ps(0, 1, 2, 3);
    for (uint64_t g = 0; g < groups; ++g) {
        put(g, read4_avx(fn, d, _mm_add_ps(ox, _mm_mul_ps(dx, idx)), _mm_add_ps(oy, _mm_mul_ps(dy, idx))));
        idx = _mm_add_ps(idx, _mm_set1_ps(4.0f));
    }
    benchmark::ClobberMemory();
}

// The loop as a benchmark: `pixels` counted per pass.
template <class Put>
void four_lane_loop_sse(benchmark::State& st, const void* fn, const ImageDescriptor* d, const Line& l,
                        uint64_t groups, Put put) {
    for (auto _ : st) four_lane_pass_sse(fn, d, l, groups, put);
    st.SetItemsProcessed(st.iterations() * int64_t(groups * 4));
}
template <class Put>
__attribute__((target("avx"))) void four_lane_loop_avx(benchmark::State& st, const void* fn, const ImageDescriptor* d,
                                                       const Line& l, uint64_t groups, Put put) {
    for (auto _ : st) four_lane_pass_avx(fn, d, l, groups, put);
    _mm256_zeroupper();
    st.SetItemsProcessed(st.iterations() * int64_t(groups * 4));
}

// ---- the span benchmarks of both layouts ----
// One image and one set of output buffers for the plain and the planes span benchmarks, the
// paths they measure and the counts they sweep, and one registration, so that both layouts
// measure the same cases under the same names:
//   <layout>/<path>/<start>/<count>/<copy><suffix>/span        the span read
//   <layout>/<path>/<start>/<count>/<copy><suffix>/read4_loop  the four-lane read per group
//   <layout>/memcpy/<count>                                   the output bytes copied
// tools/bench_ratios.py reads these names.

// Wide enough for the longest count from column 100 on, tall enough for a sloped span of 1024.
constexpr int32_t kSpanW = 3328, kSpanH = 1100;
// A work-item loop covers a few groups; the long row is nearly a whole row of the image.
constexpr uint64_t kSpanCounts[] = {4, 8, 16, 32, 64, 256, 1024, 3072};
constexpr uint64_t kSpanLongest = 3072;
constexpr uint64_t kSpanOtherCount = 1024;  // the one count of the paths that are not swept

struct SpanPath {
    const char* name;
    unsigned sampler;
    Line line;  // the origin starting inside a row
};

// Swept over every count, from inside a row and from its left edge. Each span stays inside the
// image, apart from the left-edge starts.
inline constexpr SpanPath kSweptSpanPaths[] = {
    {"nearest_row", 1, {100.25f, 10.5f, 1, 0}},
    {"linear_edge_row_centre", 18, {100.5f, 10.5f, 1, 0}},
    {"linear_edge_row_blend_x", 18, {100.75f, 10.5f, 1, 0}},
    {"linear_edge_row_blend", 18, {100.75f, 10.25f, 1, 0}},
    {"linear_border_row_blend", 17, {100.75f, 10.25f, 1, 0}},
    {"linear_edge_general", 18, {100.75f, 10.25f, 0.3f, 0.01f}},
    {"linear_border_general", 17, {100.75f, 10.25f, 0.3f, 0.01f}},
};

// Every other span path, at kSpanOtherCount from inside the image unless the path is about its
// edges.
inline constexpr SpanPath kOtherSpanPaths[] = {
    {"linear_edge_row_blend_y", 18, {100.5f, 10.25f, 1, 0}},
    {"linear_edge_row_step2", 18, {10.75f, 10.25f, 2, 0}},
    {"linear_border_row_back", 17, {1100.75f, 10.25f, -1, 0}},
    {"linear_edge_sloped", 18, {100.75f, 10.25f, 1, 1}},
    {"linear_border_sloped", 17, {100.75f, 10.25f, 1, 1}},
    {"linear_edge_fractional", 18, {100.75f, 10.25f, 0.75f, 0}},
    {"linear_border_fractional", 17, {100.75f, 10.25f, 0.75f, 0}},
    {"linear_edge_general_steep", 18, {10.3f, 10.3f, 0.7f, 0.3f}},
    {"linear_border_general_steep", 17, {10.3f, 10.3f, 0.7f, 0.3f}},
    {"linear_edge_single", 18, {100.75f, 10.25f, 0, 0}},
    {"linear_border_outside", 17, {100.75f, -10.25f, 1, 0}},
    {"nearest_general", 1, {100.25f, 10.5f, 0.7f, 0.3f}},
    {"nearest_border_outside", 1, {100.25f, -10.5f, 1, 0}},
    {"nearest_edge_walk", 2, {100.25f, 10.5f, 1, 0}},
    {"normalised_linear_walk", 26, {0.1f, 0.02f, 0.0005f, 0.0001f}},
};

// One measured case.
struct SpanCase {
    std::string name;  // <path>/<start>/<count>
    unsigned sampler;
    Line line;
    uint64_t count;
    __m128 origin() const { return _mm_setr_ps(line.ox, line.oy, 0, 0); }
    __m128 step() const { return _mm_setr_ps(line.dx, line.dy, 0, 0); }
    uint64_t groups() const { return (count + 3) / 4; }
};

// The left-edge start keeps the fraction of x and moves element 1 into column 0: element 0 lies
// left of the row's first texel, or blends it with the column before it, so the first group
// straddles column 0 and the edge handling of the row paths runs before their interior.
inline Line at_left_edge(Line l) {
    l.ox = l.ox - float(int32_t(l.ox)) - 1.0f;
    return l;
}

inline std::vector<SpanCase> span_cases() {
    std::vector<SpanCase> out;
    for (const SpanPath& p : kSweptSpanPaths) {
        for (bool left : {false, true}) {
            for (uint64_t n : kSpanCounts) {
                const std::string name = std::string(p.name) + (left ? "/left_edge/" : "/inside/") + std::to_string(n);
                out.push_back({name, p.sampler, left ? at_left_edge(p.line) : p.line, n});
            }
        }
    }
    for (const SpanPath& p : kOtherSpanPaths) {
        out.push_back({std::string(p.name) + "/inside/" + std::to_string(kSpanOtherCount), p.sampler, p.line,
                       kSpanOtherCount});
    }
    return out;
}

// The image and the outputs both layouts share. The plain layout writes buffer 0, the planes
// layout buffers 0..3; the memcpy floor copies from the buffers after those. The generator is
// not a member: its 5 KB ahead of the image moved the constant blocks against the output buffers,
// and that alone made the nearest-row span and loop about 1.5x slower.
struct SpanFixture {
    Image image;
    Buffers buffers{8, kSpanLongest * 16};
    SpanFixture() : SpanFixture(std::mt19937(7)) {}
    explicit SpanFixture(std::mt19937 rng) : image{kSpanW, kSpanH, rng} {}
    const ImageDescriptor* desc() const { return &image.desc; }
};
inline SpanFixture& span_fixture() {
    static SpanFixture f;
    return f;
}

// What a layout brings: its table, its two slots and its three benchmarks.
struct SpanLayout {
    const char* name;
    bool transposed;
    std::size_t spanSlot, read4Slot;
    void (*span)(benchmark::State&, const void* fn, SpanCase c);
    void (*loopSse)(benchmark::State&, const void* fn, SpanCase c);
    void (*loopAvx)(benchmark::State&, const void* fn, SpanCase c);
    void (*floor)(benchmark::State&, uint64_t count);
};

// Every case in every copy: the span and its loop side by side, the copies of both builds next
// to each other, so that what is compared runs close together in time.
inline void register_span_layout(const SpanLayout& lay) {
    const std::string base = std::string(lay.name) + "/";
    for (uint64_t n : kSpanCounts) {
        benchmark::RegisterBenchmark((base + "memcpy/" + std::to_string(n)).c_str(), lay.floor, n);
    }
    const std::vector<Copy> builds = copies();
    for (const SpanCase& c : span_cases()) {
        for (const Copy& b : builds) {
            const void* const* table = lay.transposed ? b.transposed : b.plain;
            const std::string name = base + c.name + "/" + b.isa + b.suffix;
            benchmark::RegisterBenchmark((name + "/span").c_str(), lay.span, table[lay.spanSlot + c.sampler], c);
            benchmark::RegisterBenchmark((name + "/read4_loop").c_str(), b.avx ? lay.loopAvx : lay.loopSse,
                                         table[lay.read4Slot + c.sampler], c);
        }
    }
}

}  // namespace u16bench
