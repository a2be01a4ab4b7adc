// Texel addresses formed in 64 bits by every read family: a row offset y x pitch or a slice
// offset beyond 2^31 (and beyond 2^32) reads the right texel. The pitches lie just below 4 GiB;
// only the rows a case reads are accessible, the rest of the image is a reserved PROT_NONE range,
// and the image's last texel ends right before an inaccessible page. An address formed from a
// truncated or sign-extended 32-bit product then faults or reads another row.
#include <gtest/gtest.h>
#include <immintrin.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "harness.h"
#include "lanes_caller.h"
#include "lanes_reference.h"
#include "linear_reference.h"
#include "named_cases.h"
#include "texel_reference.h"

namespace {

using namespace u16test;
namespace api = unorm16_rgbx;
namespace slots = unorm16_rgbx::transposed_slots;
using Path = ref::LanePath;
using u16test::PrintTo;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Just below 4 GiB, a multiple of neither the page nor the texel size. Four rows of a 3D slice
// fit in one wide slice pitch, and three of them still reach beyond 2^31.
constexpr int64_t kWidePitch = 0xFFFFEFFE;
constexpr int64_t kSliceRowPitch = 0x3FFFFBFE;

enum class Family { Linear2d, Linear3d, Linear2dArray, Linear1dArray, Int2d, Int3d, Lanes };

struct Geometry {
    int32_t w, h, d;
    int64_t rowPitch, slicePitch;
};

// 2D images: 8 x 4, the last row at 3 wide pitches. 3D images and 2D arrays: 8 x 4 x 4, the last
// slice at 3 wide pitches and its last row 3 row pitches further. 1D arrays: 8 texels, 4 layers.
Geometry geometry_of(Family f) {
    switch (f) {
        case Family::Linear2d:
        case Family::Int2d:
        case Family::Lanes: return {8, 4, 1, kWidePitch, 0};
        case Family::Linear3d:
        case Family::Linear2dArray:
        case Family::Int3d: return {8, 4, 4, kSliceRowPitch, kWidePitch};
        case Family::Linear1dArray: return {8, 1, 4, 48, kWidePitch};
    }
    return {};
}

constexpr uint32_t bit(unsigned s) { return 1u << s; }
constexpr uint32_t kNearest = bit(0) | bit(1) | bit(2) | bit(8) | bit(9) | bit(10) | bit(11) | bit(12);
constexpr uint32_t kLinear = bit(16) | bit(17) | bit(18) | bit(24) | bit(25) | bit(26) | bit(27) | bit(28);
constexpr uint32_t kNearestBorder = bit(1) | bit(9);
constexpr uint32_t kLinearBorder = bit(17) | bit(25);
constexpr uint32_t kLinearRepeat = bit(27);
constexpr uint32_t kIntModes = bit(0) | bit(1) | bit(2);  // integer coordinates: address modes

struct RowAt {
    int32_t y, z;
};

// Coordinates in texel units; normalised settings divide them by the (power-of-two) extents.
struct WideCase {
    const char* name;
    Family family;
    uint32_t samplers;  // bit s: SamplerIndex s (integer-coordinate reads: address mode s)
    float a[4];         // one work-item: x, y, z or layer (lane 3 is junk); lanes: x of each lane
    float b[4];         // lanes: y of each lane
    RowAt open[2];      // the rows the case reads, the only accessible ones
    int opens;
    Path path = Path::Gather;  // lanes: the path every setting takes
};

const WideCase kCases[] = {
    // One-work-item linear reads: the first texel's address, then the steps to the others.
    {"linear 2d pair on the last row", Family::Linear2d, kLinear, {5.25f, 3.5f}, {}, {{3, 0}}, 1},
    {"linear 2d between the last two rows", Family::Linear2d, kLinear, {2.5f, 3.0f}, {}, {{2, 0}, {3, 0}}, 2},
    {"linear 2d border texel outside", Family::Linear2d, kLinearBorder, {7.75f, 3.5f}, {}, {{3, 0}}, 1},
    {"linear 2d repeat column wraps", Family::Linear2d, kLinearRepeat, {0.25f, 3.5f}, {}, {{3, 0}}, 1},
    {"linear 2d repeat last row wraps to row 0", Family::Linear2d, kLinearRepeat, {2.5f, 4.0f}, {}, {{0, 0}, {3, 0}}, 2},
    {"linear 3d last row of the last slice", Family::Linear3d, kLinear, {5.25f, 3.5f, 3.5f}, {}, {{3, 3}}, 1},
    {"linear 3d between the last two slices", Family::Linear3d, kLinear, {5.25f, 3.5f, 3.0f}, {}, {{3, 2}, {3, 3}}, 2},
    {"linear 3d between the last two rows", Family::Linear3d, kLinear, {5.25f, 3.0f, 3.5f}, {}, {{2, 3}, {3, 3}}, 2},
    {"linear 3d border texel outside", Family::Linear3d, kLinearBorder, {7.75f, 3.5f, 3.5f}, {}, {{3, 3}}, 1},
    {"linear 3d repeat last slice wraps to slice 0", Family::Linear3d, kLinearRepeat, {2.5f, 3.5f, 4.0f}, {}, {{3, 0}, {3, 3}}, 2},
    {"linear 2d array last row of the last layer", Family::Linear2dArray, kLinear, {5.25f, 3.5f, 3.0f}, {}, {{3, 3}}, 1},
    {"linear 2d array between the last two rows", Family::Linear2dArray, kLinear, {5.25f, 3.0f, 3.0f}, {}, {{2, 3}, {3, 3}}, 2},
    {"linear 2d array border texel outside", Family::Linear2dArray, kLinearBorder, {7.75f, 3.5f, 3.0f}, {}, {{3, 3}}, 1},
    {"linear 1d array last layer", Family::Linear1dArray, kLinear, {5.25f, 0.5f, 3.0f}, {}, {{0, 3}}, 1},
    {"linear 1d array border texel outside", Family::Linear1dArray, kLinearBorder, {7.75f, 0.5f, 3.0f}, {}, {{0, 3}}, 1},
    // One-work-item reads at integer coordinates.
    {"integer 2d last row", Family::Int2d, kIntModes, {6, 3}, {}, {{3, 0}}, 1},
    {"integer 3d last row of the last slice", Family::Int3d, kIntModes, {6, 3, 3}, {}, {{3, 3}}, 1},
    {"integer 3d clamped to the last texel", Family::Int3d, bit(2), {100, 100, 100}, {}, {{3, 3}}, 1},
    // Four- and eight-lane reads on every path.
    {"lanes nearest run", Family::Lanes, kNearest, {4.5f, 5.5f, 6.5f, 7.5f}, {3.5f, 3.5f, 3.5f, 3.5f}, {{3, 0}}, 1, Path::Contiguous},
    {"lanes linear four texel run", Family::Lanes, kLinear, {4.5f, 5.5f, 6.5f, 7.5f}, {3.5f, 3.5f, 3.5f, 3.5f}, {{3, 0}}, 1, Path::Contiguous},
    {"lanes linear five texel run", Family::Lanes, kLinear, {3.75f, 4.75f, 5.75f, 6.75f}, {3.5f, 3.5f, 3.5f, 3.5f}, {{3, 0}}, 1, Path::Contiguous},
    {"lanes linear five texel run on the last two rows", Family::Lanes, kLinear, {3.75f, 4.75f, 5.75f, 6.75f}, {3.0f, 3.25f, 2.75f, 3.0f}, {{2, 0}, {3, 0}}, 2, Path::Contiguous},
    {"lanes linear stride 2 run", Family::Lanes, kLinear, {1.0f, 3.0f, 5.0f, 7.0f}, {3.5f, 3.5f, 3.5f, 3.5f}, {{3, 0}}, 1, Path::Stride2},
    {"lanes linear stride 2 run on the last two rows", Family::Lanes, kLinear, {1.0f, 2.75f, 5.25f, 7.0f}, {3.0f, 3.0f, 3.0f, 3.0f}, {{2, 0}, {3, 0}}, 2, Path::Stride2},
    {"lanes nearest gather", Family::Lanes, kNearest, {7.5f, 0.5f, 5.5f, 2.5f}, {3.5f, 3.5f, 3.5f, 3.5f}, {{3, 0}}, 1, Path::Gather},
    {"lanes nearest gather on the last two rows", Family::Lanes, kNearest, {4.5f, 5.5f, 6.5f, 7.5f}, {3.5f, 2.5f, 3.5f, 2.5f}, {{2, 0}, {3, 0}}, 2, Path::Gather},
    {"lanes linear gather", Family::Lanes, kLinear, {7.25f, 0.75f, 5.5f, 2.25f}, {3.5f, 3.5f, 3.5f, 3.5f}, {{3, 0}}, 1, Path::Gather},
    {"lanes linear gather on the last two rows", Family::Lanes, kLinear, {7.25f, 0.75f, 5.5f, 2.25f}, {3.5f, 2.75f, 3.0f, 3.5f}, {{2, 0}, {3, 0}}, 2, Path::Gather},
    {"lanes nearest border gather", Family::Lanes, kNearestBorder, {7.5f, -0.5f, 5.5f, 2.5f}, {3.5f, 3.5f, 3.5f, 3.5f}, {{3, 0}}, 1, Path::BorderGather},
    {"lanes linear border gather", Family::Lanes, kLinearBorder, {7.75f, 0.75f, 5.5f, 2.25f}, {3.5f, 3.5f, 3.5f, 3.5f}, {{3, 0}}, 1, Path::BorderGather},
    {"lanes linear border gather on the last two rows", Family::Lanes, kLinearBorder, {7.75f, 0.75f, 5.5f, 2.25f}, {3.5f, 2.75f, 3.0f, 3.9f}, {{2, 0}, {3, 0}}, 2, Path::BorderGather},
};

// ---------------------------------------------------------------------------------------------
// Every call of a case is planned in the parent with its expected bits, then all of them run in
// one child, which records how far it got, so a fault names the call that raised it.
struct Outcome {
    std::array<uint32_t, 32> v{};
    int faults = 0;
};

struct Planned {
    std::string what;
    std::function<Outcome()> run;
    Outcome want;
};

Outcome of_vector(__m128 r) {
    Outcome o;
    std::memcpy(o.v.data(), &r, 16);
    return o;
}
Outcome of_vector(__m128i r) {
    Outcome o;
    std::memcpy(o.v.data(), &r, 16);
    return o;
}
Outcome of_lanes(const ref::Lanes& l) {
    Outcome o;
    std::copy(l.begin(), l.end(), o.v.begin());
    return o;
}

// The coordinate of a one-work-item read: normalised where the setting says so (never a layer),
// junk in the lanes the family does not use.
std::array<float, 4> one_item_coord(const WideCase& wc, unsigned s, const Geometry& g) {
    std::array<float, 4> c = {wc.a[0], wc.a[1], wc.a[2], kNaN};
    if (s & 8u) {
        c[0] /= float(g.w);
        c[1] /= float(g.h);
        if (wc.family == Family::Linear3d) c[2] /= float(g.d);
    }
    if (wc.family == Family::Linear2d) c[2] = -kNaN;
    return c;
}

std::size_t linear_block(Family f) {
    switch (f) {
        case Family::Linear2d: return slots::kRead_2d_ff;
        case Family::Linear3d: return slots::kRead_3d_ff;
        case Family::Linear2dArray: return slots::kRead_2d_arr_ff;
        default: return slots::kRead_1d_arr_ff;
    }
}

ref::Shape linear_shape(Family f) {
    switch (f) {
        case Family::Linear2d: return ref::Shape::Image2d;
        case Family::Linear3d: return ref::Shape::Image3d;
        default: return ref::Shape::Array2d;
    }
}

void plan_one_item_linear(const WideCase& wc, const Geometry& g, SparseImage& img, const ref::Fetch& fetch,
                          std::vector<Planned>& plan) {
    ref::Extent e;
    const int32_t extent[3] = {g.w, g.h, g.d};
    for (int k = 0; k < 3; ++k) e.size[k] = float(extent[k]), e.maxIndex[k] = extent[k] - 1;
    for (unsigned s = 0; s < 32; ++s) {
        if (!(wc.samplers & bit(s))) continue;
        const std::array<float, 4> c = one_item_coord(wc, s, g);
        const bool ownBorder = wc.family == Family::Linear1dArray && (s & 7u) == 1;
        const ref::Lanes want = ownBorder ? ref::read_1d_border((s & 8u) != 0, true, c.data(), e, fetch)
                                          : ref::read_linear(ref::Sampler::from_index(s), linear_shape(wc.family), c.data(), e, fetch);
        for (const Copy& cp : runnable_copies()) {
            const auto fn = reinterpret_cast<api::ReadFloatAtFloatFn>(cp.transposed[linear_block(wc.family) + s]);
            const ImageDescriptor* d = img.desc();
            plan.push_back({std::string(cp.isa) + " setting " + std::to_string(s),
                            [=] { return of_vector(fn(d, _mm_setr_ps(c[0], c[1], c[2], c[3]))); },
                            of_lanes(want)});
        }
    }
}

void plan_one_item_int(const WideCase& wc, const Geometry& g, SparseImage& img, std::vector<Planned>& plan) {
    struct Block {
        std::size_t first;
        bool isFloat;
    };
    const bool three = wc.family == Family::Int3d;
    const Block blocks[] = {{three ? slots::kRead_3d_fi : slots::kRead_2d_fi, true},
                            {three ? slots::kRead_3d_ii : slots::kRead_2d_ii, false},
                            {three ? slots::kRead_3d_ui : slots::kRead_2d_ui, false}};
    const int32_t coord[3] = {int32_t(wc.a[0]), int32_t(wc.a[1]), int32_t(wc.a[2])};
    const int32_t maxIndex[3] = {g.w - 1, g.h - 1, g.d - 1};
    for (unsigned m = 0; m < 3; ++m) {
        if (!(wc.samplers & bit(m))) continue;
        const auto at = ref::int_coord_address(static_cast<ref::Mode>(m), coord, maxIndex, three ? 3 : 2);
        for (const Block& b : blocks) {
            ref::Lanes want = ref::border_result();
            if (at) {
                const ref::Texel t = ref::load_texel(img.texel(at->x, at->y, at->z));
                want = b.isFloat ? ref::float_result(t) : ref::int_result(t);
            }
            for (const Copy& cp : runnable_copies()) {
                const void* fn = cp.transposed[b.first + m];
                const ImageDescriptor* d = img.desc();
                const __m128i v = _mm_setr_epi32(coord[0], coord[1], three ? coord[2] : -7, INT32_MIN);
                plan.push_back({std::string(cp.isa) + " slot " + std::to_string(b.first + m),
                                [=] {
                                    return b.isFloat ? of_vector(reinterpret_cast<api::ReadFloatAtIntFn>(fn)(d, v))
                                                     : of_vector(reinterpret_cast<api::ReadIntAtIntFn>(fn)(d, v));
                                },
                                of_lanes(want)});
            }
        }
    }
}

void plan_lanes(const WideCase& wc, const Geometry& g, SparseImage& img, std::vector<Planned>& plan) {
    const ref::Image2 view{img.data(), img.row_pitch(), g.w, g.h};
    for (unsigned s = 0; s < 32; ++s) {
        if (!(wc.samplers & bit(s))) continue;
        std::array<float, 8> x, y;  // lanes 4-7 repeat lanes 0-3 for the eight-lane reads
        for (int k = 0; k < 8; ++k) {
            x[k] = (s & 8u) ? wc.a[k % 4] / float(g.w) : wc.a[k % 4];
            y[k] = (s & 8u) ? wc.b[k % 4] / float(g.h) : wc.b[k % 4];
        }
        const ref::Result4 expect = ref::read4(ref::Sampler::from_index(s), view, x.data(), y.data());
        ASSERT_STREQ(ref::path_name(expect.path), ref::path_name(wc.path))
            << "setting " << s << ": the case no longer takes its path";
        for (bool tr : {false, true}) {
            const std::array<uint32_t, 16> regs = ref::registers(expect, tr);
            Outcome want4, want8;
            std::copy(regs.begin(), regs.end(), want4.v.begin());
            // Record: pixel 4 h + v at 16 bytes each (plain), plane v at 32 bytes, lanes 4 h + l.
            for (int h = 0; h < 2; ++h)
                for (int v = 0; v < 4; ++v)
                    for (int l = 0; l < 4; ++l) want8.v[tr ? v * 8 + h * 4 + l : (h * 4 + v) * 4 + l] = regs[v * 4 + l];
            for (const Copy& cp : runnable_copies()) {
                const std::string what = std::string(cp.isa) + " setting " + std::to_string(s) +
                                         (tr ? " transposed" : " plain");
                const ImageDescriptor* d = img.desc();
                plan.push_back({what + " four lanes",
                                [=] {
                                    const Read4Call r = call_read4(cp, tr, s, d, x.data(), y.data());
                                    Outcome o;
                                    std::copy(r.regs.begin(), r.regs.end(), o.v.begin());
                                    o.faults = r.faults;
                                    return o;
                                },
                                want4});
                plan.push_back({what + " eight lanes",
                                [=] {
                                    const Read8Call r = call_read8(cp, tr, s, d, x.data(), y.data());
                                    Outcome o;
                                    o.v = r.record;
                                    o.faults = r.faults;
                                    return o;
                                },
                                want8});
            }
        }
    }
}

class WideAddresses : public ::testing::TestWithParam<WideCase> {};

TEST_P(WideAddresses, ReadTheRightTexel) {
    const WideCase& wc = GetParam();
    const Geometry g = geometry_of(wc.family);
    SparseImage img(g.rowPitch, g.slicePitch, g.w, g.h, g.d);
    if (!img.ok()) GTEST_SKIP() << "cannot reserve address space";
    for (int i = 0; i < wc.opens; ++i) img.open_row(wc.open[i].y, wc.open[i].z, 1000 + 7 * i);
    // The model may only read the rows the case opened.
    const ref::Fetch fetch = [&](int32_t x, int32_t y, int32_t z) {
        bool open = false;
        for (int i = 0; i < wc.opens; ++i) open |= wc.open[i].y == y && wc.open[i].z == z;
        if (!open || x < 0 || x >= g.w) {
            ADD_FAILURE() << "the model reads texel (" << x << ", " << y << ", " << z << "), not in an open row";
            return ref::Texel{};
        }
        return ref::load_texel(img.texel(x, y, z));
    };

    std::vector<Planned> plan;
    switch (wc.family) {
        case Family::Lanes: plan_lanes(wc, g, img, plan); break;
        case Family::Int2d:
        case Family::Int3d: plan_one_item_int(wc, g, img, plan); break;
        default: plan_one_item_linear(wc, g, img, fetch, plan); break;
    }
    if (HasFatalFailure()) return;
    ASSERT_FALSE(plan.empty());

    GuardedBuffer gotBuf(sizeof(Outcome) * plan.size());
    Outcome* got = gotBuf.as<Outcome>();
    const ChildCalls o = in_child_each(plan.size(), [&](std::size_t i) { got[i] = plan[i].run(); });
    ASSERT_TRUE(o.clean()) << o.describe([&](std::size_t i) { return plan[i].what; });
    for (std::size_t i = 0; i < plan.size(); ++i) {
        EXPECT_EQ(got[i].faults, 0) << plan[i].what;
        EXPECT_EQ(got[i].v, plan[i].want.v) << plan[i].what;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WideAddresses, ::testing::ValuesIn(kCases), u16test::case_name<WideCase>);

}  // namespace
