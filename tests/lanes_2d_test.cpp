// Four- and eight-lane 2D float reads, called through their table slots as a runtime calls them
// (lanes_caller.S): every path pinned by cases, rows and the image guarded on both sides, both
// layouts, all copies, against the scalar reference and against each other.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "elf_symbols.h"
#include "harness.h"
#include "lanes_caller.h"
#include "lanes_cases.h"
#include "lanes_reference.h"
#include "named_cases.h"
#include "texel_reference.h"

namespace {

using u16test::case_name;
using u16test::Copy;
using u16test::is_nan_bits;
using u16test::kFullBlockSamplers;
using u16test::PrintTo;
using u16test::same_value;
using u16test::show;
using Regs = u16test::LaneRegs;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// ---------------------------------------------------------------------------------------------
// Pixel memory whose every row is guarded (the harness's PagedRows): each row either ends right
// before a PROT_NONE page (RowEnd) or starts right after one (RowStart), so a read past either end
// of any row faults. The last row's end (RowEnd) or the first row's start (RowStart) is also the
// image's.
enum class Layout { RowEnd, RowStart };

class GuardedRows : public u16test::PagedRows {
public:
    GuardedRows(int32_t w, int32_t h, Layout layout) : PagedRows(w, h, 1, 2) {
        if (layout == Layout::RowStart) arrange(u16test::Side::Low, 0);
    }
    // Words 0, 1, 2, ... along each row, so lane placement errors show.
    void fill_counting() {
        for (int32_t y = 0; y < height(); ++y)
            for (int32_t x = 0; x < width(); ++x)
                set(x, y, uint16_t(1000 * y + 3 * x), uint16_t(1000 * y + 3 * x + 1), uint16_t(1000 * y + 3 * x + 2));
    }
    ref::Image2 model() { return {data(), row_pitch(), width(), height()}; }
};

// ---------------------------------------------------------------------------------------------
Regs call4(const Copy& c, bool transposed, unsigned s, const void* desc, const float x[4], const float y[4]) {
    const u16test::Read4Call r = u16test::call_read4(c, transposed, s, desc, x, y);
    EXPECT_EQ(r.faults, 0) << c.isa << " sampler " << s << (transposed ? " transposed" : " plain");
    return r.regs;
}

std::array<uint32_t, 32> call8(const Copy& c, bool transposed, unsigned s, const void* desc,
                               const float x[8], const float y[8]) {
    const u16test::Read8Call r = u16test::call_read8(c, transposed, s, desc, x, y);
    EXPECT_EQ(r.faults, 0) << c.isa << " sampler " << s;
    return r.record;
}

// ---------------------------------------------------------------------------------------------
// Cases that pin each path. Coordinates are written for an image of W x H; normalised cases use
// power-of-two sizes so that s = u / N is exact.
struct PathCase {
    const char* name;
    unsigned sampler;
    int32_t w, h;
    float x[4], y[4];
    ref::LanePath path;
};

constexpr int32_t W = 16, H = 8;
constexpr float n(float u, int32_t size) { return u / float(size); }

const PathCase kPathCases[] = {
    // nearest
    {"nearest run at row start", 0, W, H, {0.5f, 1.5f, 2.5f, 3.5f}, {2.5f, 2.5f, 2.5f, 2.5f}, ref::LanePath::Contiguous},
    {"nearest run at row end", 0, W, H, {12.5f, 13.5f, 14.9f, 15.0f}, {7.5f, 7.5f, 7.5f, 7.5f}, ref::LanePath::Contiguous},
    {"nearest descending", 2, W, H, {6.5f, 5.5f, 4.5f, 3.5f}, {0.5f, 0.5f, 0.5f, 0.5f}, ref::LanePath::Gather},
    {"nearest one texel", 0, W, H, {15.5f, 15.5f, 15.5f, 15.5f}, {7.5f, 7.5f, 7.5f, 7.5f}, ref::LanePath::Gather},
    {"nearest other row", 0, W, H, {3.5f, 4.5f, 5.5f, 6.5f}, {2.5f, 2.5f, 3.5f, 2.5f}, ref::LanePath::Gather},
    {"nearest edge clamps", 10, W, H, {n(12.5f, W), 1.0f, kNaN, 7.0f}, {-kInf, 0.0f, 1.0f, kNaN}, ref::LanePath::Gather},
    {"nearest border inside run", 1, W, H, {12.5f, 13.5f, 14.5f, 15.5f}, {0.5f, 0.5f, 0.5f, 0.5f}, ref::LanePath::Contiguous},
    {"nearest border one outside", 1, W, H, {12.5f, 13.5f, -0.25f, 15.5f}, {0.5f, 0.5f, 0.5f, 0.5f}, ref::LanePath::BorderGather},
    {"nearest border all outside", 9, W, H, {-1.0f, 1.0f, kNaN, kInf}, {0.5f, 0.5f, 0.5f, 0.5f}, ref::LanePath::BorderGather},
    {"nearest repeat run", 11, W, H, {n(12.5f, W) + 3, n(13.5f, W) - 2, n(14.5f, W), n(15.5f, W) + 1}, {-1.0f, 2.0f, 0.0f, 5.0f}, ref::LanePath::Contiguous},
    {"nearest mirror", 12, W, H, {1.0f, -1.0f, 3.0f, 1.5f}, {n(7.5f, H), n(7.5f, H) + 2, 2.0f, -2.0f}, ref::LanePath::Gather},
    // linear, address mode none
    {"linear four texels at row end", 16, W, H, {12.5f, 13.5f, 14.5f, 15.5f}, {7.5f, 7.5f, 7.5f, 7.5f}, ref::LanePath::Contiguous},
    {"linear five texels at row end", 16, W, H, {11.75f, 12.9f, 14.0f, 15.25f}, {0.5f, 0.5f, 0.5f, 0.5f}, ref::LanePath::Contiguous},
    {"linear five texels two rows", 24, W, H, {n(0.75f, W), n(1.9f, W), n(3.0f, W), n(3.625f, W)}, {n(7.0f, H), n(7.25f, H), n(6.75f, H), n(7.0f, H)}, ref::LanePath::Contiguous},
    {"linear four texels two rows at image end", 16, W, H, {12.5f, 13.5f, 14.5f, 15.5f}, {7.0f, 7.25f, 6.75f, 7.4f}, ref::LanePath::Contiguous},
    {"linear stride 2 at row end", 16, W, H, {9.0f, 11.25f, 13.4f, 15.0f}, {3.5f, 3.5f, 3.5f, 3.5f}, ref::LanePath::Stride2},
    {"linear stride 2 at row start two rows", 16, W, H, {1.0f, 3.25f, 5.4f, 7.0f}, {7.0f, 7.0f, 7.25f, 7.0f}, ref::LanePath::Stride2},
    {"linear gather one centre", 16, W, H, {0.5f, 1.7f, 2.7f, 3.7f}, {1.5f, 1.5f, 1.5f, 1.5f}, ref::LanePath::Gather},
    {"linear gather one row off", 24, W, H, {n(3.0f, W), n(4.0f, W), n(5.0f, W), n(6.0f, W)}, {n(2.5f, H), n(2.5f, H), n(2.7f, H), n(2.5f, H)}, ref::LanePath::Gather},
    {"linear gather corners", 16, W, H, {0.5f, 15.5f, 0.5f, 15.5f}, {0.5f, 0.5f, 7.5f, 7.5f}, ref::LanePath::Gather},
    {"linear gather same point", 16, W, H, {15.25f, 15.25f, 15.25f, 15.25f}, {6.75f, 6.75f, 6.75f, 6.75f}, ref::LanePath::Gather},
    {"linear stride 2 broken", 16, W, H, {0.6f, 2.6f, 4.6f, 5.6f}, {0.5f, 0.5f, 0.5f, 0.5f}, ref::LanePath::Gather},
    // clamp to edge
    {"edge clamped run at row end", 18, W, H, {12.5f, 13.5f, 14.5f, 21.0f}, {7.5f, 7.5f, 7.5f, 7.5f}, ref::LanePath::Contiguous},
    {"edge clamped to left", 18, W, H, {0.2f, 1.5f, 2.5f, 3.5f}, {-3.0f, -3.0f, -3.0f, -3.0f}, ref::LanePath::Contiguous},
    {"edge all beyond right", 26, W, H, {1.5f, kNaN, kInf, 2.0f}, {1.0f, 1.0f, kNaN, 7.0f}, ref::LanePath::Gather},
    {"edge five texels bottom", 26, W, H, {n(11.0f, W), n(12.0f, W), n(13.0f, W), n(14.0f, W)}, {n(7.0f, H), n(7.0f, H), n(7.0f, H), n(7.0f, H)}, ref::LanePath::Contiguous},
    // clamp to border
    {"border inside run", 17, W, H, {12.5f, 13.5f, 14.5f, 15.5f}, {0.5f, 0.5f, 0.5f, 0.5f}, ref::LanePath::Contiguous},
    {"border inside stride 2", 25, W, H, {n(9.0f, W), n(11.0f, W), n(13.0f, W), n(15.0f, W)}, {n(1.0f, H), n(1.0f, H), n(1.0f, H), n(1.0f, H)}, ref::LanePath::Stride2},
    {"border right texel out", 17, W, H, {12.75f, 13.75f, 14.75f, 15.75f}, {0.5f, 0.5f, 0.5f, 0.5f}, ref::LanePath::BorderGather},
    {"border left and top", 17, W, H, {0.25f, -0.25f, 0.49999997f, 0.0f}, {0.25f, 0.5f, 0.5f, -0.7f}, ref::LanePath::BorderGather},
    {"border exact columns row out", 17, W, H, {0.5f, 5.5f, 10.5f, 15.5f}, {7.5f, 7.5f, 7.9f, 8.6f}, ref::LanePath::BorderGather},
    {"border corners out", 25, W, H, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, ref::LanePath::BorderGather},
    {"border far outside", 17, W, H, {-0.5f, 16.5f, 3e9f, -16.7f}, {3.5f, 3.5f, 3.5f, 3.5f}, ref::LanePath::BorderGather},
    // repeat and mirrored repeat
    {"repeat wrapped row run", 27, W, H, {n(3.5f, W), n(4.5f, W), n(5.5f, W), n(6.5f, W)}, {0.0f, 1.0f, -3.0f, 0.0f}, ref::LanePath::Contiguous},
    {"repeat wrapped row five", 27, W, H, {n(3.75f, W), n(4.75f, W), n(5.75f, W), n(6.75f, W)}, {n(7.75f, H), n(7.75f, H), n(7.75f, H), n(7.75f, H)}, ref::LanePath::Contiguous},
    {"repeat wrapped row stride 2", 27, W, H, {n(3.75f, W), n(5.75f, W), n(7.75f, W), n(9.75f, W)}, {0.0f, 0.0f, 0.0f, 0.0f}, ref::LanePath::Stride2},
    {"repeat wrapped column", 27, W, H, {n(0.25f, W), n(1.25f, W), n(2.25f, W), n(3.25f, W)}, {n(4.5f, H), n(4.5f, H), n(4.5f, H), n(4.5f, H)}, ref::LanePath::Gather},
    {"repeat run at row end", 27, W, H, {n(12.0f, W), n(13.0f, W), n(14.0f, W), n(15.0f, W)}, {n(2.5f, H), n(2.5f, H), n(2.5f, H), n(2.5f, H)}, ref::LanePath::Contiguous},
    {"mirror edges", 28, W, H, {0.0f, 1.0f, n(0.5f, W), -1.0f}, {1.0f, n(7.75f, H), 3.0f, n(31.0f / 4, H)}, ref::LanePath::Gather},
    {"mirror decreasing", 28, W, H, {2.0f - n(4.5f, W), 2.0f - n(5.5f, W), 2.0f - n(6.5f, W), 2.0f - n(7.5f, W)}, {n(7.0f, H), n(7.0f, H), n(7.0f, H), n(7.0f, H)}, ref::LanePath::Contiguous},
};

class LanePaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(LanePaths, MatchReferenceInEveryCopyLayoutAndGuard) {
    const PathCase& pc = GetParam();
    for (Layout layout : {Layout::RowEnd, Layout::RowStart}) {
        GuardedRows img(pc.w, pc.h, layout);
        img.fill_random(pc.sampler * 977 + 5);
        const ref::Result4 expect = ref::read4(ref::Sampler::from_index(pc.sampler), img.model(), pc.x, pc.y);
        ASSERT_EQ(ref::path_name(expect.path), ref::path_name(pc.path))
            << "the case no longer exercises its path";
        for (const Copy& c : u16test::runnable_copies()) {
            for (bool tr : {false, true}) {
                const Regs got = call4(c, tr, pc.sampler, img.desc(), pc.x, pc.y);
                const Regs want = ref::registers(expect, tr);
                for (int i = 0; i < 16; ++i) {
                    ASSERT_TRUE(same_value(got[i], want[i]))
                        << c.isa << (tr ? " transposed" : " plain") << " float " << i
                        << "\n got  " << show(got) << "\n want " << show(want);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LanePaths, ::testing::ValuesIn(kPathCases),
                         case_name<PathCase>);

// ---------------------------------------------------------------------------------------------
// Descriptor fields a member does not read may lie on a PROT_NONE page: the record is placed so
// that the page ends right before the first field the member reads (maxIndex at 0, size at 16,
// rowPitch at 32). Every path of the member runs against it and returns what the ordinary
// descriptor gives.
struct FieldCase {
    const char* name;
    unsigned sampler;
    int firstRead;  // byte offset of the first descriptor field read
};

const FieldCase kFieldCases[] = {
    {"nearest none reads no maxIndex", 0, 16},
    {"nearest border reads no maxIndex", 1, 16},
    {"nearest edge reads no maxIndex", 2, 16},
    {"normalised nearest none reads no maxIndex", 8, 16},
    {"normalised nearest border reads no maxIndex", 9, 16},
    {"normalised nearest edge reads no maxIndex", 10, 16},
    {"nearest repeat reads no maxIndex", 11, 16},
    {"nearest mirror reads no maxIndex", 12, 16},
    {"linear none reads neither maxIndex nor size", 16, 32},
    {"normalised linear none reads no maxIndex", 24, 16},
};

class LaneFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(LaneFields, UnreadFieldsMayBeUnmapped) {
    const FieldCase& fc = GetParam();
    GuardedRows img(W, H, Layout::RowEnd);
    img.fill_random(fc.sampler + 31);
    const u16test::GuardedDescriptor guarded(*img.desc(), fc.firstRead);
    const bool normalized = (fc.sampler & 8u) != 0;
    // A run on one row pair, a stride-2 run, and scattered lanes on several rows.
    const float groups[3][2][4] = {
        {{3.75f, 4.75f, 5.75f, 6.75f}, {2.25f, 2.25f, 2.25f, 2.25f}},
        {{1.25f, 3.25f, 5.25f, 7.25f}, {5.5f, 5.5f, 5.5f, 5.5f}},
        {{0.5f, 9.75f, 15.5f, 4.25f}, {0.5f, 7.5f, 3.75f, 6.0f}},
    };
    for (const auto& g : groups) {
        float x[4], y[4];
        for (int k = 0; k < 4; ++k) {
            x[k] = normalized ? n(g[0][k], W) : g[0][k];
            y[k] = normalized ? n(g[1][k], H) : g[1][k];
        }
        for (const Copy& c : u16test::runnable_copies()) {
            for (bool tr : {false, true}) {
                const Regs want = call4(c, tr, fc.sampler, img.desc(), x, y);
                const Regs got = call4(c, tr, fc.sampler, guarded.desc(), x, y);
                EXPECT_EQ(got, want) << c.isa << (tr ? " transposed" : " plain");
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LaneFields, ::testing::ValuesIn(kFieldCases),
                         case_name<FieldCase>);

// ---------------------------------------------------------------------------------------------
// ReadConstants slots a member does not read hold other values: results stay the same. Plain
// members form alpha and split gathered texels with their own constants, nearest members test
// columns with their own lane offsets, and no member reads the baseline rounding threshold.
struct SlotCase {
    const char* name;
    int tables;      // 1 plain, 2 transposed, 3 both
    int filters;     // 1 nearest, 2 linear, 3 both
    std::ptrdiff_t slot;
    uint32_t poison[4];
};

namespace rc = unorm16_rgbx::read_constants;

const SlotCase kSlotCases[] = {
    {"plain reads no alpha plane", 1, 3, rc::kOne, {0x3F000000u, 0x3F000000u, 0x3F000000u, 0x3F000000u}},
    {"plain reads no word mask", 1, 3, rc::kHighWordMask, {0, 0, 0, 0}},
    {"nearest reads no lane vector", 3, 1, rc::kLaneIndex, {0, 2, 4, 6}},
    {"no member reads the rounding threshold", 3, 3, rc::kRoundingLimit, {0x7FC00000u, 0, 0xFFFFFFFFu, 1}},
};

class LaneSlots : public ::testing::TestWithParam<SlotCase> {};

TEST_P(LaneSlots, UnreadSlotsDoNotMatter) {
    const SlotCase& sc = GetParam();
    GuardedRows img(W, H, Layout::RowEnd);
    img.fill_random(77);
    // A copy of the named slots around an anchor of its own, the rest a NaN pattern.
    alignas(16) static uint8_t block[rc::kBlockBytes];
    std::memset(block, 0xFF, sizeof block);
    uint8_t* anchor = block + rc::kAnchorOffset;
    const auto* src = static_cast<const uint8_t*>(u16test::read_anchor());
    for (std::ptrdiff_t off : {rc::kReadScale, rc::kHalf, rc::kOne, rc::kRoundingLimit, rc::kLaneIndex,
                               rc::kHighWordMask, rc::kFour}) {
        std::memcpy(anchor + off, src + off, 16);
    }
    std::memcpy(anchor + sc.slot, sc.poison, 16);
    alignas(16) unorm16_rgbx::ImageDescriptor other = *img.desc();
    other.readConstants = anchor;
    const float groups[4][2][4] = {
        {{3.5f, 4.5f, 5.5f, 6.5f}, {2.5f, 2.5f, 2.5f, 2.5f}},        // row run on texel centres
        {{3.75f, 4.75f, 5.75f, 6.75f}, {2.25f, 2.25f, 2.25f, 2.25f}},  // five texels, two rows
        {{1.25f, 3.25f, 5.25f, 7.25f}, {5.5f, 5.5f, 5.5f, 5.5f}},      // stride 2
        {{0.5f, 9.75f, 15.5f, 4.25f}, {0.5f, 7.5f, 3.75f, 6.0f}},      // scattered
    };
    for (unsigned s : kFullBlockSamplers) {
        if (!(sc.filters & ((s & 16u) ? 2 : 1))) continue;
        for (const auto& g : groups) {
            float x[4], y[4];
            for (int k = 0; k < 4; ++k) {
                x[k] = (s & 8u) ? n(g[0][k], W) : g[0][k];
                y[k] = (s & 8u) ? n(g[1][k], H) : g[1][k];
            }
            for (const Copy& c : u16test::runnable_copies()) {
                for (bool tr : {false, true}) {
                    if (!(sc.tables & (tr ? 2 : 1))) continue;
                    const Regs want = call4(c, tr, s, img.desc(), x, y);
                    const Regs got = call4(c, tr, s, &other, x, y);
                    EXPECT_EQ(got, want) << c.isa << (tr ? " transposed" : " plain") << " sampler " << s;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LaneSlots, ::testing::ValuesIn(kSlotCases),
                         case_name<SlotCase>);

// ---------------------------------------------------------------------------------------------
// Reds 257 and 258 blended halfway: Stride2RowPath blends the stored values before scaling and
// lands one unit in the last place above ContiguousRowPath and GatherPath, which agree.
TEST(LanePathsRounding, Stride2BlendsStoredValues) {
    GuardedRows img(16, 2, Layout::RowEnd);
    for (int32_t x = 0; x < 16; ++x) img.set(x, 0, uint16_t(x % 2 ? 258 : 257), 0, 65535);
    for (const Copy& c : u16test::runnable_copies()) {
        for (bool tr : {false, true}) {
            const float y[4] = {0.5f, 0.5f, 0.5f, 0.5f};
            const float stride2[4] = {1.0f, 3.0f, 5.0f, 7.0f};     // texels 2k, 2k + 1, weight 0.5
            const float contiguous[4] = {1.0f, 2.0f, 3.0f, 4.0f};  // texels k, k + 1
            const float gather[4] = {1.0f, 1.0f, 1.0f, 1.0f};      // the same pair four times
            const Regs s2 = call4(c, tr, 16, img.desc(), stride2, y);
            const Regs ct = call4(c, tr, 16, img.desc(), contiguous, y);
            const Regs ga = call4(c, tr, 16, img.desc(), gather, y);
            // Red of lane 0: float 0 in either layout.
            EXPECT_EQ(ct[0], ga[0]) << c.isa;
            EXPECT_EQ(s2[0], ct[0] + 1) << c.isa;
            const float scale = std::bit_cast<float>(0x37800080u);
            EXPECT_EQ(s2[0], std::bit_cast<uint32_t>(257.5f * scale)) << c.isa;
            const float a = 257.0f * scale, b = 258.0f * scale;
            EXPECT_EQ(ct[0], std::bit_cast<uint32_t>(a + 0.5f * (b - a))) << c.isa;
            // Alpha is exactly 1.0 on all three paths, blue exactly 1.0.
            for (const Regs* r : {&s2, &ct, &ga}) {
                EXPECT_EQ((*r)[tr ? 12 : 3], 0x3F800000u) << c.isa;
                EXPECT_EQ((*r)[tr ? 8 : 2], 0x3F800000u) << c.isa;
            }
        }
    }
}

// A counting run tells every lane and channel apart: pixel k = words 3k, 3k + 1, 3k + 2.
TEST(LaneLayout, RunWordsLandInTheirLanesAndPlanes) {
    GuardedRows img(8, 1, Layout::RowEnd);
    for (int32_t x = 0; x < 8; ++x) img.set(x, 0, uint16_t(3 * x), uint16_t(3 * x + 1), uint16_t(3 * x + 2));
    const float scale = std::bit_cast<float>(0x37800080u);
    const float y[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    const float run[4] = {4.5f, 5.5f, 6.5f, 7.5f};        // ContiguousRowPath at the row end
    const float scattered[4] = {4.5f, 7.5f, 5.5f, 6.5f};  // GatherPath, lanes permuted
    const int order[2][4] = {{4, 5, 6, 7}, {4, 7, 5, 6}};
    for (const Copy& c : u16test::runnable_copies()) {
        for (unsigned s : {0u, 16u}) {
            for (int which = 0; which < 2; ++which) {
                for (bool tr : {false, true}) {
                    const Regs r = call4(c, tr, s, img.desc(), which ? scattered : run, y);
                    for (int k = 0; k < 4; ++k) {
                        const int t = order[which][k];
                        for (int ch = 0; ch < 3; ++ch) {
                            EXPECT_EQ(r[tr ? ch * 4 + k : k * 4 + ch], std::bit_cast<uint32_t>(float(3 * t + ch) * scale))
                                << c.isa << " sampler " << s << " lane " << k << " channel " << ch;
                        }
                        EXPECT_EQ(r[tr ? 12 + k : k * 4 + 3], 0x3F800000u);
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Seeded random coordinates inside each member's limits, on a random image, with lanes drawn so
// that every path occurs: the reference, both layouts and every copy agree bit for bit.
float pick_coord(u16test::Rng& rng, unsigned s, int32_t size, float base) {
    const bool normalized = (s & 8u) != 0;
    const unsigned mode = s & 7u;
    float u;
    switch (rng.range(0, 5)) {
        case 0: u = base + 0.5f; break;                               // texel centre
        case 1: u = base + float(rng.range(0, 3)) * 0.25f + 0.5f; break;
        default: u = float(rng.range(0, 4095)) / 4096.0f * float(size); break;
    }
    if (mode == 0) {  // address mode none: keep the caller's limits
        const float lo = (s & 16u) ? 0.5f : 0.0f, hi = (s & 16u) ? float(size) - 0.5f : float(size);
        u = u < lo ? lo : (u > hi ? hi : u);
    } else if (rng.chance(15)) {
        u += float(rng.range(-3, 3)) * float(size);                   // another period / outside
    }
    return normalized ? u / float(size) : u;
}

TEST(LaneRandom, ReferenceLayoutsAndCopiesAgree) {
    constexpr int32_t w = 32, h = 8;
    GuardedRows img(w, h, Layout::RowEnd);
    img.fill_random(42);
    u16test::Rng rng(7);
    for (unsigned s : kFullBlockSamplers) {
        for (int iter = 0; iter < 400; ++iter) {
            float x[4], y[4];
            const float bx = float(rng.range(0, w - 8)), by = float(rng.range(0, h - 2));
            const int pattern = rng.range(0, 3);  // 0 run, 1 stride 2, 2 scattered, 3 same row
            const float yrow = pick_coord(rng, s, h, by);
            for (int k = 0; k < 4; ++k) {
                const float off = pattern == 0 ? float(k) : pattern == 1 ? float(2 * k) : float(rng.range(0, 7));
                x[k] = pick_coord(rng, s, w, bx + off);
                y[k] = pattern == 2 ? pick_coord(rng, s, h, by) : yrow;
            }
            const ref::Result4 expect = ref::read4(ref::Sampler::from_index(s), img.model(), x, y);
            for (const Copy& c : u16test::runnable_copies()) {
                for (bool tr : {false, true}) {
                    const Regs got = call4(c, tr, s, img.desc(), x, y);
                    const Regs want = ref::registers(expect, tr);
                    ASSERT_EQ(got, want) << c.isa << (tr ? " transposed" : " plain") << " sampler " << s
                                         << " path " << ref::path_name(expect.path) << " x " << x[0] << " "
                                         << x[1] << " " << x[2] << " " << x[3] << " y " << y[0] << " " << y[1]
                                         << " " << y[2] << " " << y[3] << "\n got  " << show(got)
                                         << "\n want " << show(want);
                }
            }
        }
    }
}

// Members that bound their indices read only inside the image for every input, NaN and the
// infinities included, and the copies agree on every finite input of any magnitude (NaN results:
// NaN in all four channels). The image ends at both guards.
TEST(LaneRandom, BoundedMembersAnyInputInsideAndCopiesAgree) {
    constexpr int32_t w = 8, h = 4;
    for (Layout layout : {Layout::RowEnd, Layout::RowStart}) {
        GuardedRows img(w, h, layout);
        img.fill_random(99);
        u16test::Rng rng(11);
        const float specials[] = {kNaN, kInf, -kInf, 0.0f, -0.0f, 1.0f, -1.0f, 3e9f, -3e9f, 1e30f, -1e30f,
                                  std::bit_cast<float>(1u), std::bit_cast<float>(0x80000001u), 8.0f, 4.0f,
                                  2147483520.0f, -2147483648.0f, 4294967040.0f, 16777216.0f, 8388609.0f};
        for (unsigned s : kFullBlockSamplers) {
            if ((s & 7u) == 0) continue;
            for (int iter = 0; iter < 300; ++iter) {
                float x[4], y[4];
                for (int k = 0; k < 4; ++k) {
                    auto draw = [&] {
                        if (rng.chance(40)) return specials[rng.range(0, std::size(specials) - 1)];
                        float f;
                        do f = std::bit_cast<float>(rng.u32()); while (std::isnan(f));
                        return rng.chance(50) ? f : float(rng.range(-40, 40)) * 0.25f;
                    };
                    x[k] = draw();
                    y[k] = draw();
                }
                bool finite = true;
                for (int k = 0; k < 4; ++k) finite &= std::isfinite(x[k]) && std::isfinite(y[k]);
                Regs first{};
                bool have = false;
                for (const Copy& c : u16test::runnable_copies()) {
                    for (bool tr : {false, true}) {
                        Regs got = call4(c, tr, s, img.desc(), x, y);
                        if (!tr) {
                            // Compare in plain order.
                        } else {
                            Regs p;
                            for (int k = 0; k < 4; ++k)
                                for (int ch = 0; ch < 4; ++ch) p[k * 4 + ch] = got[ch * 4 + k];
                            got = p;
                        }
                        for (int k = 0; k < 4; ++k) {
                            int nans = 0;
                            for (int ch = 0; ch < 4; ++ch) nans += is_nan_bits(got[k * 4 + ch]);
                            EXPECT_TRUE(nans == 0 || nans == 4) << c.isa << " sampler " << s << " lane " << k;
                        }
                        if (!finite) continue;
                        if (!have) {
                            first = got, have = true;
                            continue;
                        }
                        for (int i = 0; i < 16; ++i)
                            ASSERT_TRUE(same_value(got[i], first[i])) << c.isa << " sampler " << s << " float " << i
                                << "\n got   " << show(got) << "\n first " << show(first);
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// An eight-lane read is two four-lane reads, lanes 0-3 then 4-7, stored in the record's layout.
TEST(EightLanes, EqualTwoFourLaneReadsInEveryCopyAndLayout) {
    GuardedRows img(16, 8, Layout::RowEnd);
    img.fill_random(5);
    u16test::Rng rng(3);
    for (unsigned s : kFullBlockSamplers) {
        for (int iter = 0; iter < 20; ++iter) {
            float x[8], y[8];
            const float bx = float(rng.range(0, 8));
            for (int i = 0; i < 8; ++i) {
                // Lanes 0-3 a run on one row, lanes 4-7 scattered (or a run half the time).
                x[i] = pick_coord(rng, s, 16, i < 4 || iter % 2 ? bx + float(i % 4) : float(rng.range(0, 15)));
                y[i] = pick_coord(rng, s, 8, i < 4 || iter % 2 ? 3.0f : float(rng.range(0, 6)));
            }
            if (iter == 0 && (s & 7u) == 1) {
                for (int i = 4; i < 8; ++i) x[i] = -50.0f;  // second half far outside the border
            }
            for (const Copy& c : u16test::runnable_copies()) {
                for (bool tr : {false, true}) {
                    const auto rec = call8(c, tr, s, img.desc(), x, y);
                    const Regs lo = call4(c, tr, s, img.desc(), x, y);
                    const Regs hi = call4(c, tr, s, img.desc(), x + 4, y + 4);
                    for (int half = 0; half < 2; ++half) {
                        const Regs& h4 = half ? hi : lo;
                        for (int v = 0; v < 4; ++v) {
                            for (int l = 0; l < 4; ++l) {
                                // plain: pixel 4 half + v at 16 bytes each; planes: plane v at 32
                                // bytes, lanes 4 half + l.
                                const int at = tr ? v * 8 + half * 4 + l : (half * 4 + v) * 4 + l;
                                ASSERT_EQ(rec[at], h4[v * 4 + l]) << c.isa << " sampler " << s << " at " << at;
                            }
                        }
                    }
                    if (iter == 0 && (s & 7u) == 1) {
                        for (int at = 0; at < 32; ++at) {
                            const bool second = tr ? (at % 8) >= 4 : at >= 16;
                            if (second) {
                                EXPECT_EQ(rec[at], 0u) << c.isa << " sampler " << s;
                            }
                        }
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// A lane of a four-lane read equals the one-work-item read (transposed slot 512 + s) wherever
// both take the same arithmetic: every nearest lane; linear lanes on texel columns (no
// horizontal blend anywhere) and lanes of Stride2RowPath (stored values blended, then scaled).
bool one_item_read_built(const Copy& c, unsigned s) {
    const auto& syms = u16test::library_symbols();
    const auto names = syms.names_at(reinterpret_cast<uintptr_t>(c.transposed[512 + s]));
    for (const std::string& nm : names)
        if (nm.rfind("__read_2d_ff_", 0) == 0) return true;
    return false;
}

TEST(LanesAndOneItem, LanesEqualOneWorkItemReadsWhereArithmeticMatches) {
    GuardedRows img(16, 8, Layout::RowEnd);
    img.fill_random(17);
    u16test::Rng rng(23);
    int compared = 0;
    for (unsigned s : kFullBlockSamplers) {
        for (const Copy& c : u16test::runnable_copies()) {
            if (!one_item_read_built(c, s)) continue;
            using OneItem = __m128 (*)(const unorm16_rgbx::ImageDescriptor*, __m128);
            const auto one = reinterpret_cast<OneItem>(c.transposed[512 + s]);
            for (int iter = 0; iter < 60; ++iter) {
                float x[4], y[4];
                const bool linear = (s & 16u) != 0;
                const bool stride2 = linear && iter % 2;
                const float bx = float(rng.range(0, 8)), yr = pick_coord(rng, s, 8, float(rng.range(0, 6)));
                for (int k = 0; k < 4; ++k) {
                    float u = stride2 ? bx + 2.0f * k + 0.5f + float(rng.range(1, 3)) * 0.25f
                                      : float(rng.range(0, 15)) + 0.5f;
                    if (!linear) u = float(rng.range(0, 63)) * 0.25f;
                    x[k] = (s & 8u) ? u / 16.0f : u;
                    y[k] = stride2 ? yr : pick_coord(rng, s, 8, float(rng.range(0, 6)));
                }
                const ref::Result4 expect = ref::read4(ref::Sampler::from_index(s), img.model(), x, y);
                if (linear && stride2 != (expect.path == ref::LanePath::Stride2)) continue;
                if (expect.path == ref::LanePath::BorderGather) continue;
                const Regs lanes = call4(c, false, s, img.desc(), x, y);
                for (int k = 0; k < 4; ++k) {
                    const __m128 r = one(img.desc(), _mm_setr_ps(x[k], y[k], kNaN, -1.0f));
                    uint32_t b[4];
                    std::memcpy(b, &r, 16);
                    for (int ch = 0; ch < 4; ++ch)
                        ASSERT_EQ(lanes[k * 4 + ch], b[ch]) << c.isa << " sampler " << s << " lane " << k;
                    ++compared;
                }
            }
        }
    }
    if (compared == 0) GTEST_SKIP() << "no one-work-item read of these settings is built yet";
}

}  // namespace
