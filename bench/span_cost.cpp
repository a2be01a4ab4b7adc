// One call of a span read, or of the four-lane read of its first group, so that callgrind can
// count the instructions of that one call (tools/span_cost.py runs it). It measures no time and
// is not part of u16_bench.
//
//   u16_span_cost COPY LAYOUT KIND SAMPLER OX OY DX DY COUNT
//     COPY    AVX10, SSE41 or SSE3
//     LAYOUT  plain (block 513, whole pixels) or planes (block 2563, channel planes)
//     KIND    span: the span read of COUNT pixels from (OX, OY) by (DX, DY);
//             read4: the four-lane read of the same setting and table for the span's first
//             group, called as the benchmarks' loop calls it (COUNT is not used)
//
// Before the call it prints the routine's offset in its library and the library's path, from
// which the script finds the routine's name for --toggle-collect. With U16_BENCH_COMPARE set the
// routines are those of that build.
#include <dlfcn.h>
#include <immintrin.h>

#include <unorm16_rgbx/unorm16_rgbx.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "bench_common.h"

namespace {

using u16bench::Four;
using unorm16_rgbx::ImageDescriptor;

// Wide enough for 64 pixels from column 100, small enough to fill quickly under callgrind.
constexpr int32_t kW = 1024, kH = 64;

struct Put {
    float *r, *g, *b, *a;  // plain: the four pixels of a group go to r .. r + 15
    bool planes;
    __attribute__((always_inline)) void operator()(uint64_t gr, const Four& q) const {
        if (planes) {
            _mm_store_ps(r + 4 * gr, q.v0);
            _mm_store_ps(g + 4 * gr, q.v1);
            _mm_store_ps(b + 4 * gr, q.v2);
            _mm_store_ps(a + 4 * gr, q.v3);
        } else {
            _mm_store_ps(r + 16 * gr, q.v0);
            _mm_store_ps(r + 16 * gr + 4, q.v1);
            _mm_store_ps(r + 16 * gr + 8, q.v2);
            _mm_store_ps(r + 16 * gr + 12, q.v3);
        }
    }
};

__attribute__((noinline)) void read4_sse(const void* fn, const ImageDescriptor* d, const u16bench::Line& l, Put put) {
    u16bench::four_lane_pass_sse(fn, d, l, 1, put);
}
__attribute__((noinline, target("avx"))) void read4_avx(const void* fn, const ImageDescriptor* d,
                                                        const u16bench::Line& l, Put put) {
    u16bench::four_lane_pass_avx(fn, d, l, 1, put);
    _mm256_zeroupper();
}

int usage() {
    std::fputs("usage: u16_span_cost AVX10|SSE41|SSE3 plain|planes span|read4 SAMPLER OX OY DX DY COUNT\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 10) return usage();
    const std::string isa = argv[1], layout = argv[2], kind = argv[3];
    const unsigned sampler = unsigned(std::strtoul(argv[4], nullptr, 0));
    const u16bench::Line line{std::strtof(argv[5], nullptr), std::strtof(argv[6], nullptr),
                              std::strtof(argv[7], nullptr), std::strtof(argv[8], nullptr)};
    const uint64_t count = std::strtoull(argv[9], nullptr, 0);
    const bool planes = layout == "planes";
    if ((!planes && layout != "plain") || (kind != "span" && kind != "read4") || sampler > 255 || count == 0 ||
        count > 4096) {
        return usage();
    }

    const char* other = std::getenv("U16_BENCH_COMPARE");
    const std::string suffix = other && *other ? "@compare" : "";
    const u16bench::Copy* copy = nullptr;
    const std::vector<u16bench::Copy> builds = u16bench::copies();
    for (const u16bench::Copy& c : builds) {
        if (isa == c.isa && c.suffix == suffix) copy = &c;
    }
    if (!copy) {
        std::fprintf(stderr, "u16_span_cost: no copy %s%s here\n", isa.c_str(), suffix.c_str());
        return 1;
    }
    namespace ps = unorm16_rgbx::plain_slots;
    namespace ts = unorm16_rgbx::transposed_slots;
    const std::size_t slot = kind == "span" ? (planes ? ts::kReadSpan_2d : ps::kReadSpan_2d)
                                            : (planes ? ts::kRead4_2d : ps::kRead4_2d);
    const void* fn = (planes ? copy->transposed : copy->plain)[slot + sampler];

    Dl_info where{};
    if (!dladdr(fn, &where) || !where.dli_fname) {
        std::fputs("u16_span_cost: the routine lies in no loaded object\n", stderr);
        return 1;
    }
    std::printf("%#lx %s\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(fn) -
                                                        reinterpret_cast<uintptr_t>(where.dli_fbase)),
                where.dli_fname);
    std::fflush(stdout);

    std::mt19937 rng(7);
    const u16bench::Image image(kW, kH, rng);
    const u16bench::Buffers out(4, (count + 3) / 4 * 64);
    const Put put{out[0], out[1], out[2], out[3], planes};
    const __m128 o = _mm_setr_ps(line.ox, line.oy, 0, 0), s = _mm_setr_ps(line.dx, line.dy, 0, 0);
    if (kind == "read4") {
        (copy->avx ? read4_avx : read4_sse)(fn, &image.desc, line, put);
    } else if (planes) {
        reinterpret_cast<unorm16_rgbx::ReadSpanTransposedFn>(fn)(&image.desc, o, s, 0, count, out[0], out[1], out[2],
                                                                out[3]);
    } else {
        reinterpret_cast<unorm16_rgbx::ReadSpanPlainFn>(fn)(&image.desc, o, s, 0, count, out[0]);
    }
    return 0;
}
