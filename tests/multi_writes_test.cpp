// Multi-pixel writes along a row: four- and eight-pixel writes and span writes, whole pixels and
// channel planes, through their slots, against the reference model. Every check compares the
// whole pixel memory, so the run must cover exactly its 6 × n bytes.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <limits>
#include <sstream>
#include <vector>

#include "elf_symbols.h"
#include "harness.h"
#include "texel_reference.h"

namespace {

using namespace u16test;
namespace ps = unorm16_rgbx::plain_slots;
namespace ts = unorm16_rgbx::transposed_slots;
using Pixel = std::array<float, 4>;

enum class Kind { Write4Plain, Write4Transposed, Write8Plain, Write8Transposed, SpanPlain, SpanTransposed };
const Kind kKinds[] = {Kind::Write4Plain, Kind::Write4Transposed, Kind::Write8Plain,
                       Kind::Write8Transposed, Kind::SpanPlain, Kind::SpanTransposed};

const char* name(Kind k) {
    switch (k) {
    case Kind::Write4Plain: return "plain write4 (slot 512)";
    case Kind::Write4Transposed: return "transposed write4 (slot 2561)";
    case Kind::Write8Plain: return "plain write8 (slot 1026)";
    case Kind::Write8Transposed: return "transposed write8 (slot 6153)";
    case Kind::SpanPlain: return "plain span write (slot 769)";
    case Kind::SpanTransposed: return "transposed span write (slot 2819)";
    }
    return "?";
}

bool is_span(Kind k) { return k == Kind::SpanPlain || k == Kind::SpanTransposed; }
std::size_t fixed_count(Kind k) {
    return k == Kind::Write4Plain || k == Kind::Write4Transposed ? 4 : 8;
}
// Run lengths to try: every span length from 0 to 40 (rounds, remainders and their join), or the
// one length of a four- or eight-pixel write.
std::vector<std::size_t> run_counts(Kind k) {
    std::vector<std::size_t> counts;
    if (is_span(k))
        for (std::size_t n = 0; n <= 40; ++n) counts.push_back(n);
    else
        counts.push_back(fixed_count(k));
    return counts;
}

// What must not matter: the alpha lanes / A plane, and lanes 2 and 3 of the coordinate.
struct Junk {
    float alpha = quiet_nan();
    int32_t lane2 = INT_MIN, lane3 = -1;
};

__m128 v4(const float* f) { return _mm_loadu_ps(f); }

// Colour buffers of span writes live in guarded memory ending at a guard page, 16-byte aligned.
struct SpanBuffers {
    explicit SpanBuffers(std::size_t n)
        : plain(16 * n), r(4 * n), g(4 * n), b(4 * n) {}
    GuardedBuffer plain, r, g, b;
};

// Performs the write of pixels[0 .. n-1] at (x, y); returns the routine's result (spans) or 1.
int run_write(const Copy& c, Kind k, const ImageDescriptor* desc, const std::vector<Pixel>& px,
              int32_t x, int32_t y, const Junk& j, SpanBuffers* bufs = nullptr) {
    const std::size_t n = px.size();
    const __m128i coord = _mm_set_epi32(j.lane3, j.lane2, y, x);
    // Planes, alpha replaced by junk.
    std::vector<float> plane[4];
    for (int ch = 0; ch < 4; ++ch)
        for (std::size_t i = 0; i < n; ++i) plane[ch].push_back(ch == 3 ? j.alpha : px[i][ch]);
    std::vector<Pixel> pix = px;
    for (Pixel& p : pix) p[3] = j.alpha;

    switch (k) {
    case Kind::Write4Plain: {
        auto fn = reinterpret_cast<unorm16_rgbx::Write4Fn>(const_cast<void*>(c.plain[ps::kWrite4_2d]));
        fn(desc, v4(pix[0].data()), v4(pix[1].data()), v4(pix[2].data()), v4(pix[3].data()), coord);
        return 1;
    }
    case Kind::Write4Transposed: {
        auto fn = reinterpret_cast<unorm16_rgbx::Write4Fn>(
            const_cast<void*>(c.transposed[ts::kWrite4_2d]));
        fn(desc, v4(plane[0].data()), v4(plane[1].data()), v4(plane[2].data()),
           v4(plane[3].data()), coord);
        return 1;
    }
    case Kind::Write8Plain:
    case Kind::Write8Transposed: {
        // Argument k, eight floats: plain = pixel k then pixel k + 4; transposed = plane k.
        float q[32];
        for (int a = 0; a < 4; ++a)
            for (int l = 0; l < 8; ++l)
                q[8 * a + l] = k == Kind::Write8Plain ? pix[a + 4 * (l / 4)][l % 4] : plane[a][l];
        const void* fn = k == Kind::Write8Plain ? c.plain[ps::kWrite8_2d] : c.transposed[ts::kWrite8_2d];
        if (c.avx) {
            u16test_call_write8_avx(fn, desc, q, x, y, j.lane2, j.lane3);
        } else {
            unorm16_rgbx::Vec256 a[4];
            for (int i = 0; i < 4; ++i) a[i] = {v4(q + 8 * i), v4(q + 8 * i + 4)};
            reinterpret_cast<unorm16_rgbx::Write8SseFn>(const_cast<void*>(fn))(desc, a[0], a[1], a[2],
                                                                               a[3], coord);
        }
        return 1;
    }
    case Kind::SpanPlain: {
        float* buf = bufs->plain.as<float>();
        for (std::size_t i = 0; i < n; ++i) std::memcpy(buf + 4 * i, pix[i].data(), 16);
        auto fn = reinterpret_cast<unorm16_rgbx::WriteSpanPlainFn>(
            const_cast<void*>(c.plain[ps::kWriteSpan_2d]));
        return fn(desc, x, y, n, buf);
    }
    case Kind::SpanTransposed: {
        float* r = bufs->r.as<float>();
        float* g = bufs->g.as<float>();
        float* b = bufs->b.as<float>();
        for (std::size_t i = 0; i < n; ++i) {
            r[i] = plane[0][i];
            g[i] = plane[1][i];
            b[i] = plane[2][i];
        }
        auto fn = reinterpret_cast<unorm16_rgbx::WriteSpanTransposedFn>(
            const_cast<void*>(c.transposed[ts::kWriteSpan_2d]));
        return fn(desc, x, y, n, r, g, b);
    }
    }
    return 0;
}

std::vector<uint8_t> expected_after(const Image& img, const std::vector<Pixel>& px, int32_t x,
                                    int32_t y) {
    std::vector<uint8_t> want = img.snapshot();
    for (std::size_t i = 0; i < px.size(); ++i)
        ref::store_texel(want.data() + img.offset(x + static_cast<int32_t>(i), y),
                         ref::write_float(px[i].data()));
    return want;
}

float random_channel(Rng& rng) {
    const int pick = rng.range(0, 99);
    if (pick < 55) return static_cast<float>(rng.u32()) / 4294967296.0f;  // [0, 1)
    if (pick < 65) return quiet_nan();
    if (pick < 75) return -static_cast<float>(rng.range(0, 1000)) / 7.0f;  // negative, -0 too
    if (pick < 85) return 1.0f + static_cast<float>(rng.range(0, 1000));   // >= 1
    if (pick < 90) return rng.chance(50) ? std::numeric_limits<float>::infinity()
                                         : -std::numeric_limits<float>::infinity();
    return from_bits(rng.u32());
}

std::vector<Pixel> random_pixels(Rng& rng, std::size_t n) {
    std::vector<Pixel> px(n);
    for (Pixel& p : px)
        for (float& f : p) f = random_channel(rng);
    return px;
}

std::string show(const Copy& c, Kind k, std::size_t n, int32_t x, int32_t y) {
    std::ostringstream s;
    s << name(k) << " " << c.isa << ", " << n << " pixels at (" << x << ", " << y << ")";
    return s.str();
}

class MultiWrites : public ::testing::TestWithParam<Copy> {};

// Random colours (NaN, negative, infinite, above 1 among them) at every position of a padded
// row; spans of every length from 0 to 40, so rounds, remainders and their join all occur.
TEST_P(MultiWrites, RunsMatchTheModel) {
    const Copy& c = GetParam();
    Rng rng(31337);
    Image img({48, 3, 1, 10, 0}, Guard::After, 2);
    for (Kind k : kKinds) {
        for (std::size_t n : run_counts(k)) {
            SpanBuffers bufs(n);
            for (int32_t x : {0, 1, 3, static_cast<int32_t>(48 - n)}) {
                const int32_t y = rng.range(0, 2);
                img.fill_random(rng.next());
                const std::vector<Pixel> px = random_pixels(rng, n);
                const Junk junk{random_channel(rng), static_cast<int32_t>(rng.u32()),
                                static_cast<int32_t>(rng.u32())};
                const auto want = expected_after(img, px, x, y);
                const int r = run_write(c, k, img.descriptor(x), px, x, y, junk, &bufs);
                if (is_span(k)) {
                    EXPECT_EQ(r, 1) << show(c, k, n, x, y);
                }
                const std::string diff = byte_differences(want, img.snapshot());
                ASSERT_EQ(diff, "") << show(c, k, n, x, y);
            }
        }
    }
}

// NaN, negative and at-least-one channels, literal stored values, in every lane position of a
// run (so both the four-pixel rounds and the one-by-one remainder of spans see them).
TEST_P(MultiWrites, ChannelEdgeValues) {
    const Copy& c = GetParam();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float v;
        uint16_t stored;
    };
    const Case cases[] = {{quiet_nan(), 0}, {-quiet_nan(), 0}, {-1.0f, 0},   {-0.0f, 0},
                          {-inf, 0},        {-1e-6f, 0},       {1.0f, 65535}, {1.5f, 65535},
                          {inf, 65535},     {3e9f, 65535},     {0.5f, 32768},
                          {from_bits(0x382000A0u), 2}};
    Image img({16, 1, 1, 0, 0}, Guard::After, 2);
    for (Kind k : kKinds) {
        const std::size_t n = is_span(k) ? 7 : fixed_count(k);
        SpanBuffers bufs(n);
        for (const Case& cs : cases)
            for (int ch = 0; ch < 3; ++ch) {
                std::vector<Pixel> px(n, Pixel{0.25f, 0.5f, 0.75f, 0.0f});
                for (std::size_t i = 0; i < n; ++i) px[i][ch] = cs.v;
                run_write(c, k, img.descriptor(), px, 1, 0, Junk{}, &bufs);
                for (std::size_t i = 0; i < n; ++i)
                    EXPECT_EQ(get16(img.data() + img.offset(1 + static_cast<int32_t>(i), 0) + 2 * ch),
                              cs.stored)
                        << show(c, k, n, 1, 0) << " pixel " << i << " channel " << ch
                        << " value bits 0x" << std::hex << bits(cs.v);
            }
    }
}

// Pixel i of the run lands at texel x + i, each with its own colour; the alpha lanes and the A
// plane change nothing whatever they hold.
TEST_P(MultiWrites, PixelOrderAndIgnoredAlpha) {
    const Copy& c = GetParam();
    Image img({12, 2, 1, 4, 0}, Guard::Before, 2);
    const float alphas[] = {quiet_nan(), std::numeric_limits<float>::infinity(), -1.0f, 1e30f, 0.0f};
    for (Kind k : kKinds) {
        const std::size_t n = is_span(k) ? 11 : fixed_count(k);
        SpanBuffers bufs(n);
        std::vector<Pixel> px(n);
        for (std::size_t i = 0; i < n; ++i)
            px[i] = {static_cast<float>(i + 1) / 16.0f, static_cast<float>(i + 1) / 32.0f,
                     1.0f - static_cast<float>(i) / 64.0f, 0.0f};
        for (float a : alphas) {
            img.fill_random(7);
            const auto want = expected_after(img, px, 1, 1);
            run_write(c, k, img.descriptor(), px, 1, 1, Junk{a, 5, INT_MAX}, &bufs);
            ASSERT_EQ(byte_differences(want, img.snapshot()), "")
                << show(c, k, n, 1, 1) << " alpha bits 0x" << std::hex << bits(a);
        }
    }
}

// A run that ends at the last byte of pixel memory (guard page after) or starts at its first
// byte (guard page before) stays inside its 6 × n bytes; the span colour arrays end at a guard
// page too.
TEST_P(MultiWrites, RunsNextToGuardPages) {
    const Copy& c = GetParam();
    Rng rng(2024);
    for (Kind k : kKinds) {
        for (std::size_t n : run_counts(k))
            for (Guard g : {Guard::After, Guard::Before}) {
                const int32_t w = static_cast<int32_t>(n) + (g == Guard::After ? 2 : 3);
                Image img({w, 2, 1, 2, 0}, g, 2);
                const int32_t x = g == Guard::After ? w - static_cast<int32_t>(n) : 0;
                const int32_t y = g == Guard::After ? 1 : 0;
                const std::vector<Pixel> px = random_pixels(rng, n);
                const auto want = expected_after(img, px, x, y);
                const ImageDescriptor* desc = img.descriptor(3);
                SpanBuffers bufs(n);
                const ChildOutcome o =
                    in_child([&] { run_write(c, k, desc, px, x, y, Junk{}, &bufs); });
                ASSERT_TRUE(o.clean()) << show(c, k, n, x, y) << ": " << o.describe();
                ASSERT_EQ(byte_differences(want, img.snapshot()), "") << show(c, k, n, x, y);
            }
    }
}

// The eight-lane span writes, plain (in no table) and transposed: return 1 and write nothing,
// whatever they are passed.
TEST_P(MultiWrites, EightLaneSpanWritesOnlyReturnOne) {
    const Copy& c = GetParam();
    const auto plain = library_symbols().addresses_of(
        std::string("__write8_array_2d_fi_clamp_none_unorm16_rgbx_") + c.isa);
    ASSERT_EQ(plain.size(), 1u);
    const void* fns[] = {reinterpret_cast<const void*>(plain[0]), c.transposed[ts::kWrite8Span_2d]};
    Image img({8, 1, 1, 0, 0}, Guard::After, 2);
    alignas(16) float colours[32] = {0.5f};
    for (const void* fn : fns) {
        const auto before = img.snapshot();
        EXPECT_EQ(reinterpret_cast<unorm16_rgbx::Write8SpanFn>(const_cast<void*>(fn))(), 1);
        EXPECT_EQ(reinterpret_cast<unorm16_rgbx::WriteSpanPlainFn>(const_cast<void*>(fn))(
                      img.descriptor(), 0, 0, 8, colours),
                  1);
        EXPECT_EQ(img.snapshot(), before) << c.isa;
    }
}

INSTANTIATE_TEST_SUITE_P(Copies, MultiWrites, ::testing::ValuesIn(runnable_copies()),
                         copy_param_name);

// The copies store the same bytes, and every kind of run of the same length stores the same.
TEST(MultiWritesAcrossCopies, CopiesAndKindsAgree) {
    Rng rng(8);
    for (int round = 0; round < 30; ++round) {
        const std::size_t n = round % 3 == 0 ? 4 : round % 3 == 1 ? 8 : rng.range(0, 24);
        const std::vector<Pixel> px = random_pixels(rng, n);
        std::vector<uint8_t> first;
        std::string firstWhat;
        for (const Copy& c : runnable_copies())
            for (Kind k : kKinds) {
                if (!is_span(k) && fixed_count(k) != n) continue;
                Image img({24, 1, 1, 0, 0}, Guard::After, 2);
                SpanBuffers bufs(n);
                run_write(c, k, img.descriptor(), px, 0, 0, Junk{}, &bufs);
                if (first.empty()) {
                    first = img.snapshot();
                    firstWhat = show(c, k, n, 0, 0);
                    continue;
                }
                EXPECT_EQ(byte_differences(first, img.snapshot()), "")
                    << show(c, k, n, 0, 0) << " vs " << firstWhat;
            }
    }
}

}  // namespace
