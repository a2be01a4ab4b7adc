// Four-lane 3D float reads, called through their table slots as a runtime calls them
// (lanes_caller.S): every row of the volume guarded on both sides, both layouts, all copies,
// against the scalar reference, against the one-work-item reads and against each other.
#include <gtest/gtest.h>
#include <immintrin.h>

#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "harness.h"
#include "lanes_3d_reference.h"
#include "lanes_caller.h"
#include "lanes_cases.h"
#include "lanes_reference.h"
#include "linear_reference.h"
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
namespace api = unorm16_rgbx;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
const float kScale = std::bit_cast<float>(0x37800080u);

// ---------------------------------------------------------------------------------------------
// A volume whose every row is guarded (the harness's PagedRows): each row either ends right
// before a PROT_NONE page (RowEnd) or starts right after one (RowStart), so a read past either end
// of any row of any slice faults. The last texel of the last row of the last slice (RowEnd) and
// texel (0, 0, 0) (RowStart) are the image's own ends; both pitches are larger than the texels
// need.
enum class Layout { RowEnd, RowStart };
const char* layout_name(Layout l) { return l == Layout::RowEnd ? "row end guarded" : "row start guarded"; }

class GuardedVolume : public u16test::PagedRows {
public:
    GuardedVolume(int32_t w, int32_t h, int32_t d, Layout layout) : PagedRows(w, h, d, 3) {
        if (layout == Layout::RowStart) arrange(u16test::Side::Low, 0);
    }
    void set(int32_t x, int32_t y, int32_t z, uint16_t r, uint16_t g, uint16_t b) {
        ref::store_texel(texel(x, y, z), ref::Texel{r, g, b});
    }
    ref::Image3 model() { return {data(), row_pitch(), slice_pitch(), width(), height(), depth()}; }
};

// ---------------------------------------------------------------------------------------------
// Calls the slot; the preserved registers, r11 and the caller's frame are checked on every call.
Regs call4(const Copy& c, bool transposed, unsigned s, const void* desc, const float x[4], const float y[4],
           const float z[4]) {
    const u16test::Read4Call r = u16test::call_read4_3d(c, transposed, s, desc, x, y, z);
    EXPECT_EQ(r.faults, 0) << c.isa << " sampler " << s << (transposed ? " transposed" : " plain");
    return r.regs;
}

// Float i of the register image of pixel k, channel ch.
int at(bool transposed, int k, int ch) { return transposed ? ch * 4 + k : k * 4 + ch; }

std::string coords(const float x[4], const float y[4], const float z[4]) {
    std::string s;
    char buf[64];
    for (int k = 0; k < 4; ++k) {
        std::snprintf(buf, sizeof buf, " (%.9g %.9g %.9g)", x[k], y[k], z[k]);
        s += buf;
    }
    return s;
}

// Every runnable copy and both layouts against the reference, with no fault of the convention.
void expect_reference(GuardedVolume& img, unsigned s, const float x[4], const float y[4], const float z[4],
                      const std::string& what) {
    const ref::Result4 expect = ref::read4_3d(ref::Sampler::from_index(s), img.model(), x, y, z);
    for (const Copy& c : u16test::runnable_copies()) {
        for (bool tr : {false, true}) {
            const Regs got = call4(c, tr, s, img.desc(), x, y, z);
            const Regs want = ref::registers(expect, tr);
            for (int i = 0; i < 16; ++i) {
                ASSERT_TRUE(same_value(got[i], want[i]))
                    << what << ": " << c.isa << (tr ? " transposed" : " plain") << " sampler " << s << " float " << i
                    << coords(x, y, z) << "\n got  " << show(got) << "\n want " << show(want);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Cases for the edges of every address mode and both gathers of clamp to border. Coordinates are
// written for a W x H x D volume; normalised cases use power-of-two sizes so that s = u / N is
// exact.
struct EdgeCase {
    const char* name;
    unsigned sampler;
    int32_t w, h, d;
    float x[4], y[4], z[4];
    ref::LanePath path;
};

constexpr int32_t W = 8, H = 4, D = 4;
constexpr float n(float u, int32_t size) { return u / float(size); }
constexpr float kBelowHalf = 0.49999997f;  // 0.5 - 2^-25: the weight rounds to 1.0
using P = ref::LanePath;

const EdgeCase kEdgeCases[] = {
    // nearest
    {"nearest none at the far corner and beyond", 0, W, H, D, {7.5f, 7.999f, 1e30f, kNaN}, {3.5f, kInf, 3.0f, 2.7f}, {3.9f, 3.5f, kNaN, 100.0f}, P::Gather},
    {"nearest none just below zero", 8, W, H, D, {n(-0.5f, W), 0.0f, n(2.7f, W), 1.0f}, {-0.2f, 0.0f, 1.0f, n(0.5f, H)}, {0.0f, -0.1f, n(3.5f, D), 1.0f}, P::Gather},
    {"nearest edge clamps", 2, W, H, D, {8.0f, -7.0f, kNaN, -kInf}, {7.999f, 4.0f, -kInf, kInf}, {kNaN, 0.5f, 3.999f, -0.0f}, P::Gather},
    {"nearest normalised edge clamps", 10, W, H, D, {1.0f, 3.0f, -0.5f, kNaN}, {0.5f, kInf, 1.0f, -3.0f}, {-kInf, 1.0f, n(1.5f, D), 1e30f}, P::Gather},
    {"nearest border inside to the far faces", 1, W, H, D, {-0.0f, 7.999f, 0.5f, 7.5f}, {0.0f, 3.999f, 3.5f, 0.5f}, {0.0f, 3.999f, 0.5f, 3.5f}, P::Gather},
    {"nearest border lanes 1 and 3 outside", 1, W, H, D, {0.5f, -0.25f, 7.5f, 8.0f}, {0.5f, 1.5f, 3.5f, 1.5f}, {0.5f, 1.5f, 3.5f, 1.5f}, P::BorderGather},
    {"nearest border outside on z only", 9, W, H, D, {n(7.5f, W), n(7.5f, W), n(0.5f, W), n(0.5f, W)}, {n(3.5f, H), n(3.5f, H), n(0.5f, H), n(0.5f, H)}, {1.0f, n(3.5f, D), -0.01f, n(0.5f, D)}, P::BorderGather},
    {"nearest border every lane outside", 1, W, H, D, {kNaN, kInf, -kInf, 3e9f}, {0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}, P::BorderGather},
    {"nearest repeat", 11, 4, 4, 4, {0.3f, 1.3f, -0.3f, -1e-30f}, {1.0f, -0.25f, 2.0f, 0.0f}, {0.9999999f, 3.25f, -1.0f, 5.0f}, P::Gather},
    {"nearest mirrored repeat", 12, 4, 4, 4, {1.0f, 1.25f, -0.25f, 2.0f}, {3.0f, 1.5f, -1.0f, 0.5f}, {5.0f, -3.0f, 0.25f, 4.0f}, P::Gather},
    {"nearest depth one", 2, W, H, 1, {0.5f, 3.5f, 7.5f, 4.5f}, {0.5f, 1.5f, 3.5f, 2.5f}, {0.0f, 0.99f, 5.0f, -2.0f}, P::Gather},
    // linear, address mode none
    {"linear none on texel centres", 16, W, H, D, {0.5f, 7.5f, 3.5f, 0.5f}, {0.5f, 3.5f, 1.5f, 3.5f}, {0.5f, 3.5f, 2.5f, 0.5f}, P::Gather},
    {"linear none between centres", 16, W, H, D, {1.0f, 7.25f, 3.9f, 0.75f}, {0.5f, 3.4f, 1.0f, 2.2f}, {3.5f, 0.6f, 2.0f, 1.1f}, P::Gather},
    {"linear normalised none", 24, W, H, D, {n(0.5f, W), n(7.5f, W), n(4.0f, W), n(6.75f, W)}, {n(3.5f, H), n(0.5f, H), n(2.0f, H), n(1.25f, H)}, {n(2.0f, D), n(3.5f, D), n(0.5f, D), n(3.0f, D)}, P::Gather},
    {"linear none extent one", 16, 1, 1, 1, {0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}, P::Gather},
    // clamp to edge
    {"linear edge beyond every face", 18, W, H, D, {kNaN, -kInf, 1e20f, 0.49999997f}, {kInf, -1e20f, -0.0f, 3.75f}, {8.0f, 0.2f, kNaN, 4.0f}, P::Gather},
    {"linear normalised edge", 26, W, H, D, {1.0f, kNaN, -0.5f, n(7.75f, W)}, {3.0f, 0.0f, n(0.25f, H), 1e20f}, {n(0.25f, D), -kInf, 1.0f, n(2.0f, D)}, P::Gather},
    {"linear edge extent one", 18, 1, 1, 1, {-3.0f, 0.7f, kNaN, 1e9f}, {0.2f, kInf, 0.5f, -1.0f}, {2.0f, 0.5f, -kInf, 0.9f}, P::Gather},
    // repeat and mirrored repeat
    {"linear repeat wraps", 27, 4, 4, 4, {0.0f, 1.0f, -1e-30f, 0.9375f}, {0.125f, 0.5f, -0.25f, 2.125f}, {0.0f, 8388608.0f, 0.5f, -0.25f}, P::Gather},
    {"linear mirrored repeat ends", 28, 4, 4, 4, {0.0f, -0.125f, 2.0f, 1.0f}, {3.0f, 1.125f, 0.9f, 0.5f}, {-0.5f, 8388609.0f, 16777216.0f, 1.0f}, P::Gather},
    {"linear wrap on an axis of one texel", 27, 1, 4, 1, {0.3f, -7.25f, 2.5f, 0.0f}, {0.3f, 0.6f, 0.9f, 0.125f}, {0.7f, 1.0f, -0.5f, 0.0f}, P::Gather},
    // clamp to border
    {"linear border every corner inside", 17, W, H, D, {0.5f, 7.5f, 3.25f, 1.75f}, {0.5f, 3.5f, 1.6f, 2.5f}, {0.5f, 3.5f, 0.9f, 2.0f}, P::BorderGather},
    {"linear border fade at the lower faces", 17, W, H, D, {0.25f, 0.0f, -0.25f, 0.25f}, {1.5f, 1.5f, 1.5f, 0.25f}, {2.5f, 2.5f, 2.5f, 0.25f}, P::BorderGather},
    {"linear border fade at the upper faces", 17, W, H, D, {7.75f, 8.0f, 3.5f, 3.5f}, {1.5f, 1.5f, 3.75f, 1.5f}, {1.5f, 1.5f, 1.5f, 4.0f}, P::BorderGather},
    {"linear border weight rounds to one", 17, W, H, D, {kBelowHalf, 0.5f, 7.5f, 3.5f}, {1.5f, kBelowHalf, 1.5f, 1.5f}, {1.5f, 1.5f, 1.5f, kBelowHalf}, P::BorderGather},
    {"linear border nothing inside", 17, W, H, D, {-0.5f, 8.5f, -0.7f, 3e9f}, {1.5f, 1.5f, 1.5f, 1.5f}, {1.5f, 1.5f, 1.5f, -3e9f}, P::BorderGather},
    {"linear border not finite", 25, W, H, D, {kNaN, n(3.5f, W), n(3.5f, W), 1e38f}, {n(1.5f, H), kInf, n(1.5f, H), n(1.5f, H)}, {n(1.5f, D), n(1.5f, D), -kInf, n(1.5f, D)}, P::BorderGather},
    {"linear normalised border faces", 25, W, H, D, {0.0f, 1.0f, n(0.25f, W), n(3.0f, W)}, {n(1.5f, H), n(1.5f, H), 1.0f, 0.0f}, {n(2.5f, D), n(2.5f, D), 0.0f, 1.0f}, P::BorderGather},
    {"linear border depth one", 17, W, H, 1, {3.5f, 3.5f, 3.5f, 3.5f}, {1.5f, 1.5f, 1.5f, 1.5f}, {0.75f, 1.25f, -0.2f, 1.5f}, P::BorderGather},
};

class Lanes3dEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(Lanes3dEdges, MatchReferenceInEveryCopyLayoutAndGuard) {
    const EdgeCase& ec = GetParam();
    for (Layout layout : {Layout::RowEnd, Layout::RowStart}) {
        GuardedVolume img(ec.w, ec.h, ec.d, layout);
        img.fill_random(ec.sampler * 977 + 5);
        ASSERT_STREQ(ref::path_name(ref::read4_3d(ref::Sampler::from_index(ec.sampler), img.model(), ec.x, ec.y, ec.z).path),
                     ref::path_name(ec.path))
            << "the case no longer exercises its path";
        expect_reference(img, ec.sampler, ec.x, ec.y, ec.z, layout_name(layout));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Lanes3dEdges, ::testing::ValuesIn(kEdgeCases), case_name<EdgeCase>);

// ---------------------------------------------------------------------------------------------
// Values worked out by hand: the texel conversion, the fade of clamp to border and its NaN lanes.
TEST(Lanes3dValues, TexelConversionAndLanePlacement) {
    GuardedVolume img(4, 2, 2, Layout::RowEnd);
    // Counting words tell every lane and channel apart.
    for (int32_t z = 0; z < 2; ++z)
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                const uint16_t t = uint16_t(3 * (x + 4 * y + 8 * z));
                img.set(x, y, z, t, uint16_t(t + 1), uint16_t(t + 2));
            }
    img.set(3, 1, 1, 0, 32768, 65535);
    const float x[4] = {3.5f, 0.5f, 2.5f, 1.5f}, y[4] = {1.5f, 0.5f, 1.5f, 0.5f}, z[4] = {1.5f, 1.5f, 0.5f, 0.5f};
    const int texel[4] = {15, 8, 6, 1};  // x + 4 y + 8 z of each lane
    for (const Copy& c : u16test::runnable_copies()) {
        for (unsigned s : {0u, 16u, 17u}) {
            for (bool tr : {false, true}) {
                const Regs r = call4(c, tr, s, img.desc(), x, y, z);
                for (int k = 0; k < 4; ++k) {
                    for (int ch = 0; ch < 3; ++ch) {
                        const float want = k == 0 ? float(ch == 0 ? 0 : ch == 1 ? 32768 : 65535) * kScale
                                                  : float(3 * texel[k] + ch) * kScale;
                        EXPECT_EQ(r[at(tr, k, ch)], std::bit_cast<uint32_t>(want))
                            << c.isa << " sampler " << s << " lane " << k << " channel " << ch;
                    }
                    EXPECT_EQ(r[at(tr, k, 3)], 0x3F800000u) << c.isa << " sampler " << s << " lane " << k;
                }
                EXPECT_EQ(r[at(tr, 0, 2)], 0x3F800000u) << "65535 reads as 1.0";
            }
        }
    }
}

TEST(Lanes3dValues, BorderFadeAndNotFiniteLanes) {
    GuardedVolume img(4, 4, 1, Layout::RowStart);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) img.set(x, y, 0, 40000, 20000, 65535);
    struct Lane {
        float x, y, z, alpha;
    };
    // Alphas: the inside share of the footprint; the colour fades with it.
    const Lane lanes[][4] = {
        {{0.25f, 1.5f, 0.5f, 0.75f}, {0.0f, 1.5f, 0.5f, 0.5f}, {-0.25f, 1.5f, 0.5f, 0.25f}, {4.0f, 1.5f, 0.5f, 0.5f}},
        {{0.25f, 0.25f, 0.25f, 0.421875f}, {0.0f, 0.0f, 0.0f, 0.125f}, {1.5f, 1.5f, 0.75f, 0.75f}, {1.5f, 1.5f, 1.25f, 0.25f}},
        {{kBelowHalf, 1.5f, 0.5f, 1.0f}, {3.75f, 1.5f, 0.5f, 0.75f}, {1.5f, 1.5f, 1.5f, 0.0f}, {3e9f, 1.5f, 0.5f, 0.0f}},
        {{kNaN, 1.5f, 0.5f, kNaN}, {1.5f, kInf, 0.5f, kNaN}, {1.5f, 1.5f, -kInf, kNaN}, {2.5f, 2.5f, 0.5f, 1.0f}},
    };
    for (const auto& group : lanes) {
        float x[4], y[4], z[4];
        for (int k = 0; k < 4; ++k) x[k] = group[k].x, y[k] = group[k].y, z[k] = group[k].z;
        for (const Copy& c : u16test::runnable_copies()) {
            for (bool tr : {false, true}) {
                const Regs r = call4(c, tr, 17, img.desc(), x, y, z);
                for (int k = 0; k < 4; ++k) {
                    const float a = group[k].alpha;
                    if (std::isnan(a)) {
                        for (int ch = 0; ch < 4; ++ch)
                            EXPECT_TRUE(is_nan_bits(r[at(tr, k, ch)])) << c.isa << " lane " << k << " channel " << ch;
                        continue;
                    }
                    EXPECT_EQ(r[at(tr, k, 3)], std::bit_cast<uint32_t>(a)) << c.isa << " lane " << k;
                    // Blue is 1.0 in every texel: it fades exactly as alpha does.
                    EXPECT_EQ(r[at(tr, k, 2)], std::bit_cast<uint32_t>(a)) << c.isa << " lane " << k;
                    if (a == 0.0f) {
                        for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(r[at(tr, k, ch)], 0u) << c.isa << " lane " << k;
                    }
                }
            }
        }
    }
}

// Eight corners whose red values make the three blend forms differ in the last bit: blending
// x, then y, then z on scaled texels (the form owed), blending z first, and blending the stored
// values along x before scaling (the pair form of the one-work-item reads).
TEST(Lanes3dValues, BlendOrderAndScalingPinned) {
    const uint16_t red[8] = {43313, 41930, 45836, 46284, 44848, 11512, 7946, 38663};  // index a + 2b + 4c
    const float wx = 0.25f, wy = 0.75f, wz = 0.375f;
    auto L = [](float a, float b, float w) {
        const float d = b - a;
        const float p = w * d;
        return a + p;
    };
    float t[8];
    for (int i = 0; i < 8; ++i) t[i] = float(red[i]) * kScale;
    const float xyz = L(L(L(t[0], t[1], wx), L(t[2], t[3], wx), wy), L(L(t[4], t[5], wx), L(t[6], t[7], wx), wy), wz);
    const float zyx = L(L(L(t[0], t[4], wz), L(t[2], t[6], wz), wy), L(L(t[1], t[5], wz), L(t[3], t[7], wz), wy), wx);
    auto pair = [&](int i) { return L(float(red[i]), float(red[i + 1]), wx) * kScale; };
    const float stored = L(L(pair(0), pair(2), wy), L(pair(4), pair(6), wy), wz);
    ASSERT_NE(xyz, zyx);
    ASSERT_NE(xyz, stored);

    GuardedVolume img(2, 2, 2, Layout::RowEnd);
    for (int i = 0; i < 8; ++i) img.set(i & 1, (i >> 1) & 1, i >> 2, red[i], 0, 65535);
    const float x[4] = {0.75f, 0.75f, 0.75f, 0.75f}, y[4] = {1.25f, 1.25f, 1.25f, 1.25f},
                z[4] = {0.875f, 0.875f, 0.875f, 0.875f};
    for (const Copy& c : u16test::runnable_copies()) {
        for (unsigned s : {16u, 17u, 18u}) {
            for (bool tr : {false, true}) {
                const Regs r = call4(c, tr, s, img.desc(), x, y, z);
                for (int k = 0; k < 4; ++k) {
                    EXPECT_EQ(r[at(tr, k, 0)], std::bit_cast<uint32_t>(xyz)) << c.isa << " sampler " << s;
                    EXPECT_EQ(r[at(tr, k, 3)], 0x3F800000u) << c.isa << " sampler " << s;
                }
            }
        }
    }
}

// The stage of every address mode on one axis, worked out by hand from the sampling rules rather
// than taken from the reference: texel i of the axis under test holds red 1000 + 1111 i and blue
// 65535, the other two coordinates sit on texel centres, and lane 2 carries the case. Every case
// runs on x, y and z in turn, each axis bounded by its own extent. A case names the two texels
// blended and the weight of the second (nearest: one texel, weight 0); -1 is a texel outside, which
// enters as zero, alpha included.
struct AxisCase {
    const char* name;
    unsigned sampler;
    int32_t n;  // extent of the axis under test
    float s;
    int32_t i0, i1;
    float w;
    bool nan = false;  // NaN in all four channels
};

const AxisCase kAxisCases[] = {
    // nearest
    {"none below the last", 0, 5, 4.999f, 4, 4, 0}, {"none far beyond", 0, 5, 1e30f, 4, 4, 0},
    {"none just below zero", 0, 5, -0.5f, 0, 0, 0}, {"none NaN", 0, 5, kNaN, 4, 4, 0},
    {"none inside", 0, 5, 2.7f, 2, 2, 0}, {"normalised none at one", 8, 5, 1.0f, 4, 4, 0},
    {"edge at N", 2, 5, 5.0f, 4, 4, 0}, {"edge below zero", 2, 5, -7.0f, 0, 0, 0},
    {"edge NaN", 2, 5, kNaN, 4, 4, 0}, {"edge minus infinity", 2, 5, -kInf, 0, 0, 0},
    {"normalised edge at three", 10, 5, 3.0f, 4, 4, 0}, {"normalised edge below zero", 10, 5, -0.5f, 0, 0, 0},
    {"border just below zero", 1, 5, -0.25f, -1, -1, 0}, {"border minus zero", 1, 5, -0.0f, 0, 0, 0},
    {"border at N", 1, 5, 5.0f, -1, -1, 0}, {"border below N", 1, 5, 4.999f, 4, 4, 0},
    {"border NaN", 1, 5, kNaN, -1, -1, 0}, {"normalised border at one", 9, 4, 1.0f, -1, -1, 0},
    {"repeat", 11, 4, 0.3f, 1, 1, 0}, {"repeat next period", 11, 4, 1.3f, 1, 1, 0},
    {"repeat negative", 11, 4, -0.3f, 2, 2, 0}, {"repeat fraction rounds to one", 11, 4, -1e-30f, 0, 0, 0},
    {"repeat at one", 11, 4, 1.0f, 0, 0, 0}, {"repeat below 2^31", 11, 4, 2147483520.0f, 0, 0, 0},
    {"repeat at -2^31", 11, 4, -2147483648.0f, 0, 0, 0}, {"repeat far beyond", 11, 4, 1e30f, 0, 0, 0},
    {"mirror at one", 12, 4, 1.0f, 3, 3, 0}, {"mirror 1.25", 12, 4, 1.25f, 3, 3, 0},
    {"mirror -0.25", 12, 4, -0.25f, 1, 1, 0}, {"mirror at two", 12, 4, 2.0f, 0, 0, 0},
    {"mirror at three", 12, 4, 3.0f, 3, 3, 0}, {"mirror at five", 12, 4, 5.0f, 3, 3, 0},
    {"mirror at minus one", 12, 4, -1.0f, 3, 3, 0}, {"mirror below 2^32", 12, 4, 4294967040.0f, 0, 0, 0},
    {"mirror at -2^32", 12, 4, -4294967296.0f, 0, 0, 0}, {"mirror odd at 2^23 + 1", 12, 4, 8388609.0f, 3, 3, 0},
    // linear, address mode none and clamp to edge
    {"linear none halfway", 16, 4, 1.0f, 0, 1, 0.5f}, {"linear none first centre", 16, 4, 0.5f, 0, 0, 0},
    {"linear none last centre", 16, 4, 3.5f, 3, 3, 0}, {"linear none extent one", 16, 1, 0.5f, 0, 0, 0},
    {"linear normalised none", 24, 4, 0.3125f, 0, 1, 0.75f},
    {"linear edge at zero", 18, 4, 0.0f, 0, 0, 0}, {"linear edge at N", 18, 4, 4.0f, 3, 3, 0},
    {"linear edge NaN", 18, 4, kNaN, 3, 3, 0}, {"linear edge minus infinity", 18, 4, -kInf, 0, 0, 0},
    {"linear edge 1e20", 18, 4, 1e20f, 3, 3, 0}, {"linear edge extent one", 18, 1, 0.7f, 0, 0, 0},
    {"linear normalised edge NaN", 26, 4, kNaN, 3, 3, 0}, {"linear normalised edge below zero", 26, 4, -1.0f, 0, 0, 0},
    // linear repeat and mirrored repeat
    {"linear repeat centre", 27, 4, 0.125f, 0, 0, 0}, {"linear repeat wraps at zero", 27, 4, 0.0f, 3, 0, 0.5f},
    {"linear repeat wraps at one", 27, 4, 1.0f, 3, 0, 0.5f}, {"linear repeat fraction rounds to one", 27, 4, -1e-30f, 3, 0, 0.5f},
    {"linear repeat wraps up", 27, 4, 0.9375f, 3, 0, 0.25f}, {"linear repeat wraps down", 27, 4, 0.0625f, 3, 0, 0.75f},
    {"linear repeat inside", 27, 4, 0.5f, 1, 2, 0.5f}, {"linear repeat negative", 27, 4, -0.25f, 2, 3, 0.5f},
    {"linear repeat at 2^23", 27, 4, 8388608.0f, 3, 0, 0.5f}, {"linear repeat far beyond", 27, 4, 1e30f, 3, 0, 0.5f},
    {"linear repeat extent one", 27, 1, 0.3f, 0, 0, 0}, {"linear repeat just below one", 27, 4, 1.0f - 0x1p-23f, 3, 0, 0.5f - 0x1p-21f},
    {"linear mirror at zero", 28, 4, 0.0f, 0, 0, 0}, {"linear mirror negative end", 28, 4, -0.125f, 0, 0, 0},
    {"linear mirror at two", 28, 4, 2.0f, 0, 0, 0}, {"linear mirror at one", 28, 4, 1.0f, 3, 3, 0},
    {"linear mirror 1.125", 28, 4, 1.125f, 3, 3, 0}, {"linear mirror 0.9", 28, 4, 0.9f, 3, 3, 0},
    {"linear mirror inside", 28, 4, 0.5f, 1, 2, 0.5f}, {"linear mirror negative inside", 28, 4, -0.5f, 1, 2, 0.5f},
    {"linear mirror odd at 2^23 + 1", 28, 4, 8388609.0f, 3, 3, 0}, {"linear mirror at 2^24", 28, 4, 16777216.0f, 0, 0, 0},
    {"linear mirror below 2^32", 28, 4, 4294967040.0f, 0, 0, 0}, {"linear mirror at -2^32", 28, 4, -4294967296.0f, 0, 0, 0},
    // linear clamp to border: the fade
    {"linear border lower fade", 17, 4, 0.25f, -1, 0, 0.75f}, {"linear border lower face", 17, 4, 0.0f, -1, 0, 0.5f},
    {"linear border outside the face", 17, 4, -0.25f, -1, 0, 0.25f}, {"linear border upper fade", 17, 4, 3.75f, 3, -1, 0.25f},
    {"linear border upper face", 17, 4, 4.0f, 3, -1, 0.5f}, {"linear border half beyond", 17, 4, -0.5f, -1, -1, 0},
    {"linear border further out", 17, 4, -0.7f, -1, -1, 0.8f}, {"linear border half past N", 17, 4, 4.5f, -1, -1, 0},
    {"linear border weight rounds to one", 17, 4, 0.49999997f, -1, 0, 1.0f}, {"linear border near the face", 17, 4, -0.5f + 0x1p-10f, -1, 0, 0x1p-10f},
    {"linear border far finite", 17, 4, 3e9f, -1, -1, 0}, {"linear border far negative", 17, 4, -3e9f, -1, -1, 0},
    {"linear border NaN", 17, 4, kNaN, -1, -1, 0, true}, {"linear border infinity", 17, 4, kInf, -1, -1, 0, true},
    {"linear border minus infinity", 17, 4, -kInf, -1, -1, 0, true},
    {"linear border extent one, centre", 17, 1, 0.5f, 0, 0, 0}, {"linear border extent one, at one", 17, 1, 1.0f, 0, -1, 0.5f},
    {"linear border extent one, 1.25", 17, 1, 1.25f, 0, -1, 0.75f}, {"linear border extent one, -0.25", 17, 1, -0.25f, -1, 0, 0.25f},
    {"linear border extent one, beyond", 17, 1, 1.5f, -1, -1, 0},
    {"linear normalised border at zero", 25, 4, 0.0f, -1, 0, 0.5f}, {"linear normalised border at one", 25, 4, 1.0f, 3, -1, 0.5f},
    {"linear normalised border overflows", 25, 5, 1e38f, -1, -1, 0, true},
};

TEST(Lanes3dValues, EveryModeOnEveryAxisByHand) {
    const auto red = [](int32_t i) { return i < 0 ? 0.0f : float(1000 + 1111 * i) * kScale; };
    const auto alpha = [](int32_t i) { return i < 0 ? 0.0f : 1.0f; };
    const auto lerp = [](float a, float b, float w) { return a + w * (b - a); };
    for (const AxisCase& ac : kAxisCases) {
        for (int axis = 0; axis < 3; ++axis) {
            int32_t dims[3] = {4, 2, 2};
            dims[axis] = ac.n;
            GuardedVolume img(dims[0], dims[1], dims[2], Layout::RowEnd);
            for (int32_t z = 0; z < dims[2]; ++z)
                for (int32_t y = 0; y < dims[1]; ++y)
                    for (int32_t x = 0; x < dims[0]; ++x) {
                        const int32_t i[3] = {x, y, z};
                        img.set(x, y, z, uint16_t(1000 + 1111 * i[axis]), 0, 65535);
                    }
            float v[3][4];
            for (int a = 0; a < 3; ++a)
                for (int k = 0; k < 4; ++k) {
                    const float centre = float(a == axis ? 0 : k % dims[a]) + 0.5f;
                    v[a][k] = (ac.sampler & 8u) ? centre / float(dims[a]) : centre;
                }
            v[axis][2] = ac.s;
            const float r = lerp(red(ac.i0), red(ac.i1), ac.w), a = lerp(alpha(ac.i0), alpha(ac.i1), ac.w);
            for (const Copy& c : u16test::runnable_copies()) {
                for (bool tr : {false, true}) {
                    const Regs got = call4(c, tr, ac.sampler, img.desc(), v[0], v[1], v[2]);
                    const std::string where = std::string(ac.name) + " on axis " + "xyz"[axis] + ", " + c.isa +
                                              (tr ? " transposed" : " plain") + "\n got " + show(got);
                    if (ac.nan) {
                        for (int ch = 0; ch < 4; ++ch) EXPECT_TRUE(is_nan_bits(got[at(tr, 2, ch)])) << where;
                        continue;
                    }
                    EXPECT_EQ(got[at(tr, 2, 0)], std::bit_cast<uint32_t>(r)) << where << "\n want red " << r;
                    EXPECT_EQ(got[at(tr, 2, 1)], 0u) << where;
                    // Blue is 1.0 in every texel: it carries the alpha's value.
                    EXPECT_EQ(got[at(tr, 2, 2)], std::bit_cast<uint32_t>(a)) << where << "\n want blue " << a;
                    EXPECT_EQ(got[at(tr, 2, 3)], std::bit_cast<uint32_t>(a)) << where << "\n want alpha " << a;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Seeded random coordinates inside each member's limits, on volumes of several shapes: the
// reference, both layouts and every copy agree bit for bit.
float pick_coord(u16test::Rng& rng, unsigned s, int32_t size) {
    const bool normalized = (s & 8u) != 0;
    const unsigned mode = s & 7u;
    float u;
    switch (rng.range(0, 4)) {
        case 0: u = float(rng.range(0, size - 1)) + 0.5f; break;  // texel centre
        case 1: u = float(rng.range(0, size - 1)) + float(rng.range(0, 4)) * 0.25f; break;
        default: u = float(rng.range(0, 4095)) / 4096.0f * float(size); break;
    }
    if (mode == 0) {  // address mode none: keep the caller's limits
        const float lo = (s & 16u) ? 0.5f : 0.0f, hi = (s & 16u) ? float(size) - 0.5f : float(size);
        u = u < lo ? lo : (u > hi ? hi : u);
    } else if (rng.chance(20)) {
        u += float(rng.range(-3, 3)) * float(size);  // another period, or outside
    }
    return normalized ? u / float(size) : u;
}

TEST(Lanes3dRandom, ReferenceLayoutsAndCopiesAgree) {
    struct Dims {
        int32_t w, h, d;
    };
    const Dims dims[] = {{16, 8, 4}, {5, 3, 7}, {1, 6, 2}, {9, 1, 1}};
    u16test::Rng rng(7);
    for (const Dims& dm : dims) {
        GuardedVolume img(dm.w, dm.h, dm.d, Layout::RowEnd);
        img.fill_random(42 + dm.w);
        for (unsigned s : kFullBlockSamplers) {
            for (int iter = 0; iter < 60; ++iter) {
                float x[4], y[4], z[4];
                for (int k = 0; k < 4; ++k) {
                    x[k] = pick_coord(rng, s, dm.w);
                    y[k] = pick_coord(rng, s, dm.h);
                    z[k] = pick_coord(rng, s, dm.d);
                }
                if (iter % 8 == 0) {  // four equal lanes give four equal pixels
                    for (int k = 1; k < 4; ++k) x[k] = x[0], y[k] = y[0], z[k] = z[0];
                }
                expect_reference(img, s, x, y, z, "random");
                if (HasFatalFailure()) return;
            }
        }
    }
}

// Members that bound their indices read only inside the image for every input, NaN, the
// infinities and any magnitude included, in every copy. Where the coordinates are inside the
// member's contract (every input under clamp to edge and clamp to border, finite ones under repeat
// and mirrored repeat) the results are the reference's; elsewhere the copies and layouts still
// agree. NaN results: NaN in all four channels. The volume ends at both guards.
void expect_copies_agree(GuardedVolume& img, unsigned s, const float x[4], const float y[4], const float z[4]) {
    Regs first{};
    bool have = false;
    for (const Copy& c : u16test::runnable_copies()) {
        for (bool tr : {false, true}) {
            const Regs got = call4(c, tr, s, img.desc(), x, y, z);
            Regs plain;
            for (int k = 0; k < 4; ++k)
                for (int ch = 0; ch < 4; ++ch) plain[k * 4 + ch] = got[at(tr, k, ch)];
            for (int k = 0; k < 4; ++k) {
                int nans = 0;
                for (int ch = 0; ch < 4; ++ch) nans += is_nan_bits(plain[k * 4 + ch]);
                EXPECT_TRUE(nans == 0 || nans == 4) << c.isa << " sampler " << s << " lane " << k;
            }
            if (!have) {
                first = plain, have = true;
                continue;
            }
            for (int i = 0; i < 16; ++i)
                ASSERT_TRUE(same_value(plain[i], first[i])) << c.isa << (tr ? " transposed" : " plain") << " sampler "
                                                            << s << coords(x, y, z) << "\n got   " << show(plain)
                                                            << "\n first " << show(first);
        }
    }
}

TEST(Lanes3dRandom, BoundedMembersAnyInputStayInside) {
    const float specials[] = {kNaN, -kNaN, kInf, -kInf, 0.0f, -0.0f, 1.0f, -1.0f, 3e9f, -3e9f, 1e30f, -1e30f,
                              std::bit_cast<float>(1u), std::bit_cast<float>(0x80000001u), 4.0f, 2.0f,
                              2147483520.0f, -2147483648.0f, 4294967040.0f, -4294967296.0f, 16777216.0f,
                              8388609.0f, 1e38f, -3.4e38f};
    for (Layout layout : {Layout::RowEnd, Layout::RowStart}) {
        GuardedVolume img(4, 2, 3, layout);
        img.fill_random(99);
        u16test::Rng rng(11);
        for (unsigned s : kFullBlockSamplers) {
            const unsigned mode = s & 7u;
            if (mode == 0) continue;
            for (int iter = 0; iter < 120; ++iter) {
                float v[3][4];
                bool finite = true;
                for (auto& axis : v) {
                    for (float& f : axis) {
                        if (rng.chance(40)) {
                            f = specials[rng.range(0, std::size(specials) - 1)];
                        } else if (rng.chance(50)) {
                            f = std::bit_cast<float>(rng.u32());
                        } else {
                            f = float(rng.range(-40, 40)) * 0.125f;
                        }
                        finite &= std::isfinite(f);
                    }
                }
                expect_copies_agree(img, s, v[0], v[1], v[2]);
                if (finite || mode == 1 || mode == 2) expect_reference(img, s, v[0], v[1], v[2], layout_name(layout));
                if (HasFatalFailure()) return;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// A lane equals the one-work-item 3D read (transposed slot 1280 + s) wherever both take the same
// arithmetic: every nearest lane, and the linear lanes the one-work-item read computes texel by
// texel, each scaled first: an exact x axis, a repeat row that wraps, clamp to border touching
// the outside. (Elsewhere that read blends the stored values of a texel pair along x.)
bool one_item_scales_first(unsigned s, const float c[3], const int32_t dims[3]) {
    if (!(s & 16u)) return true;
    const ref::Sampler smp = ref::Sampler::from_index(s);
    bool out = false, exactX = false, wrapX = false;
    for (int a = 0; a < 3; ++a) {
        const ref::Axis ax = ref::linear_axis(smp, c[a], float(dims[a]), dims[a] - 1);
        out |= ax.out0 || ax.out1;
        if (a == 0) exactX = ax.exact, wrapX = ax.i1 < ax.i0;
    }
    return exactX || (smp.mode == ref::Mode::Repeat && wrapX) || (smp.mode == ref::Mode::Border && out);
}

TEST(Lanes3dOneItem, LanesEqualOneWorkItemReadsWhereArithmeticMatches) {
    const int32_t dims[3] = {8, 4, 4};
    GuardedVolume img(dims[0], dims[1], dims[2], Layout::RowEnd);
    img.fill_random(17);
    u16test::Rng rng(23);
    int compared = 0;
    using OneItem = __m128 (*)(const api::ImageDescriptor*, __m128);
    for (unsigned s : kFullBlockSamplers) {
        for (const Copy& c : u16test::runnable_copies()) {
            const auto one = reinterpret_cast<OneItem>(c.transposed[api::transposed_slots::kRead_3d_ff + s]);
            for (int iter = 0; iter < 40; ++iter) {
                float v[3][4];
                for (int a = 0; a < 3; ++a)
                    for (int k = 0; k < 4; ++k) v[a][k] = pick_coord(rng, s, dims[a]);
                if (iter % 2 && (s & 16u)) {
                    for (int k = 0; k < 4; ++k) {  // exact x: a texel column, or beyond an edge
                        const float u = float(rng.range(0, dims[0] - 1)) + 0.5f;
                        v[0][k] = (s & 8u) ? u / float(dims[0]) : u;
                    }
                }
                const Regs lanes = call4(c, false, s, img.desc(), v[0], v[1], v[2]);
                for (int k = 0; k < 4; ++k) {
                    const float coord[3] = {v[0][k], v[1][k], v[2][k]};
                    if (!one_item_scales_first(s, coord, dims)) continue;
                    const __m128 r = one(img.desc(), _mm_setr_ps(coord[0], coord[1], coord[2], kNaN));
                    uint32_t b[4];
                    std::memcpy(b, &r, 16);
                    for (int ch = 0; ch < 4; ++ch)
                        ASSERT_TRUE(same_value(lanes[k * 4 + ch], b[ch]))
                            << c.isa << " sampler " << s << " lane " << k << " channel " << ch << coords(v[0], v[1], v[2]);
                    ++compared;
                }
            }
        }
    }
    EXPECT_GT(compared, 1000);
}

// ---------------------------------------------------------------------------------------------
// Descriptor fields and ReadConstants slots a member does not read may be unmapped or hold junk:
// results stay the same. Nearest members read no maxIndex (it lies on a PROT_NONE page);
// unnormalised linear members with address mode none read neither maxIndex nor size, those with
// clamp to border no size (it holds NaN). Of the constants only the read scale and, in the
// transposed table, the word mask are read; every other slot holds NaN.
TEST(Lanes3dInputs, UnreadFieldsAndSlotsDoNotMatter) {
    GuardedVolume img(W, H, D, Layout::RowEnd);
    img.fill_random(77);
    alignas(16) static uint8_t block[0x200];
    std::memset(block, 0xFF, sizeof block);
    uint8_t* anchor = block + 0x80;
    const auto* src = static_cast<const uint8_t*>(u16test::read_anchor());
    std::memcpy(anchor + api::read_constants::kReadScale, src + api::read_constants::kReadScale, 16);
    u16test::Rng rng(5);
    for (unsigned s : kFullBlockSamplers) {
        const unsigned mode = s & 7u;
        const bool linear = (s & 16u) != 0, normalized = (s & 8u) != 0;
        api::ImageDescriptor other = *img.desc();
        other.readConstants = anchor;
        other.writeConstants = nullptr;
        if (linear && !normalized && mode == 1) {
            for (float& f : other.size) f = kNaN;
        }
        const int firstRead = !linear ? 16 : mode != 0 ? 0 : normalized ? 16 : 32;
        const u16test::GuardedDescriptor guarded(other, firstRead);
        for (int iter = 0; iter < 8; ++iter) {
            float x[4], y[4], z[4];
            for (int k = 0; k < 4; ++k) x[k] = pick_coord(rng, s, W), y[k] = pick_coord(rng, s, H), z[k] = pick_coord(rng, s, D);
            for (const Copy& c : u16test::runnable_copies()) {
                for (bool tr : {false, true}) {
                    // The word mask slot holds its value only for the transposed members.
                    std::memcpy(anchor + api::read_constants::kHighWordMask,
                                tr ? src + api::read_constants::kHighWordMask : block, 16);
                    const Regs want = call4(c, tr, s, img.desc(), x, y, z);
                    const Regs got = call4(c, tr, s, guarded.desc(), x, y, z);
                    for (int i = 0; i < 16; ++i)
                        ASSERT_TRUE(same_value(got[i], want[i]))
                            << c.isa << (tr ? " transposed" : " plain") << " sampler " << s << coords(x, y, z);
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Which lanes a clamp-to-border call reads is decided for every lane by itself: exactly one lane
// of an otherwise inside group has its texel (nearest) or some corners (linear) outside, each of
// lanes 0 to 3 in turn, the outside texel being the one next to a guard page. A member that
// decided from fewer lanes would read it: a fault, or a value other than the border's zero.
struct BreakCase {
    const char* name;
    unsigned sampler;
    float out[3];  // the breaking lane's coordinate
    int lane;
};

const BreakCase kBreakCases[] = {
#define U16_BREAK(name, s, ox, oy, oz)                                                         \
    {name " lane 0", s, {ox, oy, oz}, 0}, {name " lane 1", s, {ox, oy, oz}, 1},                \
        {name " lane 2", s, {ox, oy, oz}, 2}, {name " lane 3", s, {ox, oy, oz}, 3},
    U16_BREAK("nearest before the first column", 1, -0.25f, 0.5f, 0.5f)
    U16_BREAK("nearest past the last column", 1, 8.0f, 3.5f, 3.5f)
    U16_BREAK("nearest past the last slice", 9, 7.5f / 8, 3.5f / 4, 1.0f)
    U16_BREAK("linear left corners outside", 17, 0.25f, 0.5f, 0.5f)
    U16_BREAK("linear right corners outside", 17, 7.75f, 3.5f, 3.5f)
    U16_BREAK("linear last slice corners outside", 25, 7.5f / 8, 3.5f / 4, 3.75f / 4)
    U16_BREAK("linear first row corners outside", 17, 0.5f, 0.25f, 0.5f)
#undef U16_BREAK
};

class Lanes3dBreakingLane : public ::testing::TestWithParam<BreakCase> {};

TEST_P(Lanes3dBreakingLane, EveryLaneDecidesItsOwnReads) {
    const BreakCase& bc = GetParam();
    for (Layout layout : {Layout::RowEnd, Layout::RowStart}) {
        GuardedVolume img(W, H, D, layout);
        img.fill_random(bc.sampler + 3 * bc.lane);
        float v[3][4];
        const float inside[3] = {3.5f, 1.5f, 2.25f};
        const float size[3] = {float(W), float(H), float(D)};
        for (int a = 0; a < 3; ++a) {
            for (int k = 0; k < 4; ++k) {
                const float u = inside[a] + 0.25f * float(k);
                v[a][k] = k == bc.lane ? bc.out[a] : ((bc.sampler & 8u) ? u / size[a] : u);
            }
        }
        const ref::Result4 expect = ref::read4_3d(ref::Sampler::from_index(bc.sampler), img.model(), v[0], v[1], v[2]);
        for (const Copy& c : u16test::runnable_copies()) {
            for (bool tr : {false, true}) {
                u16test::GuardedBuffer out(sizeof(Regs) + sizeof(int));
                Regs* regs = out.as<Regs>();
                int* faults = reinterpret_cast<int*>(out.data() + sizeof(Regs));
                const u16test::ChildOutcome o = u16test::in_child([&] {
                    const u16test::Read4Call r = u16test::call_read4_3d(c, tr, bc.sampler, img.desc(), v[0], v[1], v[2]);
                    *regs = r.regs, *faults = r.faults;
                });
                ASSERT_TRUE(o.clean()) << c.isa << (tr ? " transposed " : " plain ") << layout_name(layout) << ": "
                                       << o.describe();
                EXPECT_EQ(*faults, 0);
                const Regs want = ref::registers(expect, tr);
                for (int i = 0; i < 16; ++i)
                    ASSERT_EQ((*regs)[i], want[i]) << c.isa << (tr ? " transposed " : " plain ") << layout_name(layout)
                                                   << " float " << i << "\n got  " << show(*regs) << "\n want "
                                                   << show(want);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Lanes3dBreakingLane, ::testing::ValuesIn(kBreakCases), case_name<BreakCase>);

// ---------------------------------------------------------------------------------------------
// Addresses in 64 bits: a row pitch above 2^31 and a slice pitch just below 2^32 put the last row
// of the last slice near 10 GiB from texel (0, 0, 0); only the pages of that row are accessible.
// Every fetch form runs there: the nearest gather, the nearest per-lane border gather, the
// trilinear gather and the trilinear border gather.
TEST(Lanes3dAddresses, PitchProductsBeyond2To31) {
    constexpr int32_t w = 4, h = 2, d = 3;
    constexpr int64_t rowPitch = (int64_t{1} << 31) + 2048, slicePitch = (int64_t{1} << 32) - 8192;
    u16test::SparseImage img(rowPitch, slicePitch, w, h, d);
    if (!img.ok()) GTEST_SKIP() << "cannot reserve address space";
    for (int32_t x = 0; x < w; ++x)
        ref::store_texel(img.place(x, h - 1, d - 1), ref::Texel{uint16_t(1000 + x), uint16_t(2000 + x), uint16_t(3000 + x)});
    const ref::Image3 model{static_cast<const uint8_t*>(img.desc()->data), rowPitch, slicePitch, w, h, d};
    struct Group {
        unsigned sampler;
        float x[4], y[4], z[4];
    };
    // Every lane on row 1 of slice 2; border groups have a lane or corners outside.
    const Group groups[] = {
        {0, {0.5f, 1.5f, 2.5f, 3.5f}, {1.5f, 1.5f, 1.5f, 1.5f}, {2.5f, 2.5f, 2.5f, 2.5f}},
        {1, {0.5f, -0.5f, 3.5f, 2.5f}, {1.5f, 1.5f, 1.5f, 1.5f}, {2.5f, 2.5f, 2.5f, 2.5f}},
        {16, {0.5f, 1.25f, 2.0f, 3.5f}, {1.5f, 1.5f, 1.5f, 1.5f}, {2.5f, 2.5f, 2.5f, 2.5f}},
        {18, {9.0f, -1.0f, 2.75f, kNaN}, {5.0f, kInf, 1.5f, 2.0f}, {kNaN, 7.0f, 3.0f, 2.5f}},
        {17, {0.25f, 3.75f, 1.5f, 2.0f}, {1.5f, 1.5f, 1.75f, 1.5f}, {2.5f, 2.5f, 2.5f, 2.75f}},
    };
    for (const Copy& c : u16test::runnable_copies()) {
        for (const Group& g : groups) {
            for (bool tr : {false, true}) {
                u16test::GuardedBuffer out(sizeof(Regs));
                Regs* regs = out.as<Regs>();
                const u16test::ChildOutcome o =
                    u16test::in_child([&] { *regs = u16test::call_read4_3d(c, tr, g.sampler, img.desc(), g.x, g.y, g.z).regs; });
                ASSERT_TRUE(o.clean()) << c.isa << " sampler " << g.sampler << ": " << o.describe();
                const Regs want = ref::registers(ref::read4_3d(ref::Sampler::from_index(g.sampler), model, g.x, g.y, g.z), tr);
                EXPECT_EQ(*regs, want) << c.isa << (tr ? " transposed" : " plain") << " sampler " << g.sampler
                                       << "\n got  " << show(*regs) << "\n want " << show(want);
            }
        }
    }
}

}  // namespace
