// The four-lane 2D reads choose their path from every lane: a group in which exactly one lane
// breaks a fast path's pattern takes the general path, whichever lane it is. Every group ends at the last texel of its row, right before a PROT_NONE
// page, so a path chosen from the other lanes alone shows as a wrong value or as an over-read.
// Called through the table slots with the assembly caller, both layouts, every copy, against
// the reference model.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"
#include "lanes_caller.h"
#include "lanes_reference.h"
#include "named_cases.h"
#include "span_cases.h"
#include "span_planes_reference.h"

namespace {

using namespace u16test;
using Path = ref::LanePath;
using span::bit;
using span::kInf;
using span::kNaN;
using span::kWalking;
using span::Layout;
using u16test::PrintTo;

// 8 x 4 texels; each row ends right before an inaccessible page.
constexpr int32_t W = 8, H = 4;

constexpr uint32_t kNearest = bit(0) | bit(1) | bit(2) | bit(8) | bit(9) | bit(10) | bit(11) | bit(12);
constexpr uint32_t kLinear = bit(16) | bit(17) | bit(18) | bit(24) | bit(25) | bit(26) | bit(27) | bit(28);
// Settings that clamp a lane beyond the edge onto the edge texel: clamp to edge, mirrored repeat.
constexpr uint32_t kClamping = bit(18) | bit(26) | bit(28);

// A group of four lanes that takes a path of its own, in texel units (normalised settings divide
// by the power-of-two extents).
struct Group {
    float x[4], y[4];
    Path path;
};

// Columns 4..7 on row 2.
const Group kNearestRun{{4.5f, 5.5f, 6.5f, 7.5f}, {2.5f, 2.5f, 2.5f, 2.5f}, Path::Contiguous};
// Columns 3..7 (lane k blends columns 3 + k and 4 + k) on rows 1 and 2.
const Group kFiveRun{{3.75f, 5.0f, 6.25f, 6.8f}, {2.25f, 2.25f, 2.25f, 2.25f}, Path::Contiguous};
// Columns 0..7 (lane k blends columns 2k and 2k + 1) on rows 1 and 2.
const Group kStride2{{1.0f, 2.75f, 5.25f, 7.0f}, {2.25f, 2.25f, 2.25f, 2.25f}, Path::Stride2};
// Columns 3..7 as kFiveRun, on rows 0 and 1.
const Group kFiveRunTop{{3.75f, 5.0f, 6.25f, 6.8f}, {0.75f, 0.75f, 0.75f, 0.75f}, Path::Contiguous};

// A group's lanes as setting s takes them: normalised settings divide by the extents.
struct Lanes4 {
    std::array<float, 4> x, y;
};
Lanes4 for_setting(unsigned s, const Group& g) {
    const float nx = (s & 8u) ? float(W) : 1.0f, ny = (s & 8u) ? float(H) : 1.0f;
    Lanes4 l;
    for (int k = 0; k < 4; ++k) l.x[k] = g.x[k] / nx, l.y[k] = g.y[k] / ny;
    return l;
}

// Named for the group, the lane and how the lane breaks the group's pattern.
struct ChoiceCase {
    const char* name;
    const Group* group;
    int lane;
    float x, y;  // the lane's coordinates instead of the group's
    uint32_t samplers;
};

const ChoiceCase kCases[] = {
    // Nearest run: another row, a column off the run (lane 0 moved right would stretch the run
    // past the row's end).
    {"nearest run lane 0 on another row", &kNearestRun, 0, 4.5f, 1.5f, kNearest},
    {"nearest run lane 1 on another row", &kNearestRun, 1, 5.5f, 1.5f, kNearest},
    {"nearest run lane 2 on another row", &kNearestRun, 2, 6.5f, 1.5f, kNearest},
    {"nearest run lane 3 on another row", &kNearestRun, 3, 7.5f, 1.5f, kNearest},
    {"nearest run lane 0 on a column off the run", &kNearestRun, 0, 5.5f, 2.5f, kNearest},
    {"nearest run lane 1 on a column off the run", &kNearestRun, 1, 6.5f, 2.5f, kNearest},
    {"nearest run lane 2 on a column off the run", &kNearestRun, 2, 7.5f, 2.5f, kNearest},
    {"nearest run lane 3 on a column off the run", &kNearestRun, 3, 6.5f, 2.5f, kNearest},
    // Five-texel run: another row pair, one column further, on the centre of its second column
    // (its two x texels are one).
    {"five texel run lane 0 on another row", &kFiveRun, 0, 3.75f, 1.25f, kLinear},
    {"five texel run lane 1 on another row", &kFiveRun, 1, 5.0f, 1.25f, kLinear},
    {"five texel run lane 2 on another row", &kFiveRun, 2, 6.25f, 1.25f, kLinear},
    {"five texel run lane 3 on another row", &kFiveRun, 3, 6.8f, 1.25f, kLinear},
    {"five texel run lane 0 on a column off the run", &kFiveRun, 0, 4.75f, 2.25f, kLinear},
    {"five texel run lane 1 on a column off the run", &kFiveRun, 1, 6.0f, 2.25f, kLinear},
    {"five texel run lane 2 on a column off the run", &kFiveRun, 2, 7.25f, 2.25f, kLinear},
    {"five texel run lane 3 on a column off the run", &kFiveRun, 3, 5.8f, 2.25f, kLinear},
    {"five texel run lane 0 on one x texel", &kFiveRun, 0, 4.5f, 2.25f, kLinear},
    {"five texel run lane 1 on one x texel", &kFiveRun, 1, 5.5f, 2.25f, kLinear},
    {"five texel run lane 2 on one x texel", &kFiveRun, 2, 6.5f, 2.25f, kLinear},
    {"five texel run lane 3 on one x texel", &kFiveRun, 3, 7.5f, 2.25f, kLinear},
    // The rows of the lanes are tested as two conditions, one per row index: a lane on the centre
    // of the group's second row has another first row and the same second row; a lane clamped
    // onto row 0 from above, in a group on rows 0 and 1, has the same first row and another
    // second row (row 0, with a weight that must not blend row 1 in).
    {"five texel run lane 0 on one y texel", &kFiveRun, 0, 3.75f, 2.5f, kLinear},
    {"five texel run lane 1 on one y texel", &kFiveRun, 1, 5.0f, 2.5f, kLinear},
    {"five texel run lane 2 on one y texel", &kFiveRun, 2, 6.25f, 2.5f, kLinear},
    {"five texel run lane 3 on one y texel", &kFiveRun, 3, 6.8f, 2.5f, kLinear},
    {"five texel run on the top rows lane 0 clamped onto row 0", &kFiveRunTop, 0, 3.75f, 0.25f, kClamping},
    {"five texel run on the top rows lane 1 clamped onto row 0", &kFiveRunTop, 1, 5.0f, 0.25f, kClamping},
    {"five texel run on the top rows lane 2 clamped onto row 0", &kFiveRunTop, 2, 6.25f, 0.25f, kClamping},
    {"five texel run on the top rows lane 3 clamped onto row 0", &kFiveRunTop, 3, 6.8f, 0.25f, kClamping},
    // Stride-2 run: another row pair, one column further, on the centre of its second column,
    // clamped at the edge so that its two x texels are one (only the first and the last lane
    // can reach an edge inside the group).
    {"stride 2 run lane 0 on another row", &kStride2, 0, 1.0f, 1.25f, kLinear},
    {"stride 2 run lane 1 on another row", &kStride2, 1, 2.75f, 1.25f, kLinear},
    {"stride 2 run lane 2 on another row", &kStride2, 2, 5.25f, 1.25f, kLinear},
    {"stride 2 run lane 3 on another row", &kStride2, 3, 7.0f, 1.25f, kLinear},
    {"stride 2 run lane 0 on a column off the run", &kStride2, 0, 2.0f, 2.25f, kLinear},
    {"stride 2 run lane 1 on a column off the run", &kStride2, 1, 3.75f, 2.25f, kLinear},
    {"stride 2 run lane 2 on a column off the run", &kStride2, 2, 6.25f, 2.25f, kLinear},
    {"stride 2 run lane 3 on a column off the run", &kStride2, 3, 6.0f, 2.25f, kLinear},
    {"stride 2 run lane 0 on one x texel", &kStride2, 0, 1.5f, 2.25f, kLinear},
    {"stride 2 run lane 1 on one x texel", &kStride2, 1, 3.5f, 2.25f, kLinear},
    {"stride 2 run lane 2 on one x texel", &kStride2, 2, 5.5f, 2.25f, kLinear},
    {"stride 2 run lane 3 on one x texel", &kStride2, 3, 7.5f, 2.25f, kLinear},
    {"stride 2 run lane 0 clamped at the left edge", &kStride2, 0, 0.2f, 2.25f, kClamping},
    {"stride 2 run lane 3 clamped at the right edge", &kStride2, 3, 7.8f, 2.25f, kClamping},
};

class LanePathChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(LanePathChoice, OneBreakingLaneTakesTheGeneralPath) {
    const ChoiceCase& cc = GetParam();
    PagedRows img(W, H, 1, 2);  // every row's end guarded
    img.fill_random(0xC0FFEE);
    const ref::Image2 view{img.data(), img.row_pitch(), W, H};
    for (unsigned s = 0; s < 32; ++s) {
        if (!(cc.samplers & bit(s))) continue;
        Group changed = *cc.group;
        changed.x[cc.lane] = cc.x, changed.y[cc.lane] = cc.y;
        const Lanes4 g = for_setting(s, *cc.group), l = for_setting(s, changed);
        // The group alone takes its fast path; with the one lane changed, the general path.
        ASSERT_STREQ(ref::path_name(ref::read4(ref::Sampler::from_index(s), view, g.x.data(), g.y.data()).path),
                     ref::path_name(cc.group->path))
            << "setting " << s << ": the group no longer takes its path";
        const ref::Result4 expect = ref::read4(ref::Sampler::from_index(s), view, l.x.data(), l.y.data());
        ASSERT_STREQ(ref::path_name(expect.path), ref::path_name(Path::Gather))
            << "setting " << s << ": the case no longer takes its path";
        for (const Copy& c : runnable_copies()) {
            for (bool tr : {false, true}) {
                const Read4Call got = call_read4(c, tr, s, img.desc(), l.x.data(), l.y.data());
                EXPECT_EQ(got.faults, 0) << c.isa << " setting " << s << (tr ? " transposed" : " plain");
                EXPECT_EQ(got.regs, ref::registers(expect, tr))
                    << c.isa << " setting " << s << (tr ? " transposed" : " plain");
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LanePathChoice, ::testing::ValuesIn(kCases), u16test::case_name<ChoiceCase>);

// ---------------------------------------------------------------------------------------------
// Groups that meet every condition of the stride-2 row path but one: on one row pair, both x
// indices stepping by 2 from lane to lane, yet no lane's second x texel is the column after its
// first. No single lane can break that alone: the two steps of 2 keep every lane's indices as far
// apart as lane 0's, so the condition fails in every lane or in none. Every lane sits on one x
// texel, on a texel centre (a read of column 2k + 1 shows as an over-read past the row's end) or
// clamped onto column 0 (its weight shows a blend with column 1 as a wrong value). A group whose
// lanes lie on a line is also read as the one group of a span by the members that hand it to the
// four-lane core.
struct GroupCase {
    const char* name;
    Group group;
    uint32_t samplers;
    bool line;  // x on a line, y fixed: read as a span too
};

const GroupCase kGroupCases[] = {
    {"stride 2 on texel centres to the row end", {{1.5f, 3.5f, 5.5f, 7.5f}, {2.25f, 2.25f, 2.25f, 2.25f}, Path::Gather}, kLinear, true},
    {"stride 2 on one x texel each lane 0 clamped onto column 0", {{0.25f, 2.5f, 4.5f, 6.5f}, {2.25f, 2.25f, 2.25f, 2.25f}, Path::Gather}, kClamping, false},
};

class LaneGroupChoice : public ::testing::TestWithParam<GroupCase> {};

TEST_P(LaneGroupChoice, AGroupMissingOneConditionTakesTheGeneralPath) {
    const GroupCase& gc = GetParam();
    PagedRows img(W, H, 1, 2);  // every row's end guarded
    img.fill_random(0xC0FFEE);
    const ref::Image2 view{img.data(), img.row_pitch(), W, H};
    const ref::SpanImage spanView{img.data(), img.row_pitch(), W, H};
    struct Planned {
        std::string what;
        const Copy* copy;
        bool transposed;
        unsigned s;
        std::array<float, 4> x, y;
        LaneRegs want;
    };
    std::vector<Planned> reads;
    std::vector<span::SpanCall> spans;
    for (unsigned s = 0; s < 32; ++s) {
        if (!(gc.samplers & bit(s))) continue;
        const ref::Sampler smp = ref::Sampler::from_index(s);
        const auto [x, y] = for_setting(s, gc.group);
        // The model's indices: the one condition missed, every other one met.
        ref::Axis ax[4], ay[4];
        for (int k = 0; k < 4; ++k) {
            ax[k] = ref::linear_axis(smp, x[k], float(W), W - 1);
            ay[k] = ref::linear_axis(smp, y[k], float(H), H - 1);
        }
        for (int k = 0; k < 4; ++k) {
            ASSERT_TRUE(ay[k].i0 == ay[0].i0 && ay[k].i1 == ay[0].i1) << "setting " << s << " lane " << k << ": another row";
            ASSERT_TRUE(ax[k].i0 == ax[0].i0 + 2 * k && ax[k].i1 == ax[0].i1 + 2 * k)
                << "setting " << s << " lane " << k << ": the x indices no longer step by 2";
            ASSERT_NE(ax[k].i1, ax[k].i0 + 1) << "setting " << s << " lane " << k;
        }
        const ref::Result4 expect = ref::read4(smp, view, x.data(), y.data());
        ASSERT_STREQ(ref::path_name(expect.path), ref::path_name(gc.group.path))
            << "setting " << s << ": the case no longer takes its path";
        for (const Copy& c : runnable_copies())
            for (bool tr : {false, true})
                reads.push_back({std::string(c.isa) + " setting " + std::to_string(s) + (tr ? " transposed" : " plain"),
                                 &c, tr, s, x, y, ref::registers(expect, tr)});

        if (!gc.line || !(kWalking & bit(s))) continue;
        // The span whose one group is this group: element k at x[0] + dx x k on row y[0].
        const ref::SpanRequest r{x[0], y[0], x[1] - x[0], 0.0f, 0, 4};
        for (int k = 0; k < 4; ++k) ASSERT_EQ(r.x0 + r.dx * float(k), x[k]) << "setting " << s << ": not on a line";
        for (Layout l : {Layout::Plain, Layout::Planes}) {
            const ref::SpanResult want = span::reference(l, s, spanView, r);
            ASSERT_EQ(want.roles[0], ref::SpanRole::FourLane) << "setting " << s << ": the span no longer uses the core";
            for (int k = 0; k < 4; ++k) ASSERT_EQ(want.pixels[k], expect.pixel[k]) << "setting " << s << " lane " << k;
            for (const Copy& c : runnable_copies())
                spans.push_back({l, c, s, img.desc(), span::request(r, kNaN, -kInf, kInf, kNaN), "span", want});
        }
    }
    ASSERT_FALSE(reads.empty());

    // The four-lane reads in a child, which records how far it got: a read of a column past the
    // row's end faults there and names the call.
    GuardedBuffer gotBuf(sizeof(Read4Call) * reads.size());
    Read4Call* got = gotBuf.as<Read4Call>();
    const ChildCalls o = in_child_each(reads.size(), [&](std::size_t i) {
        const Planned& p = reads[i];
        got[i] = call_read4(*p.copy, p.transposed, p.s, img.desc(), p.x.data(), p.y.data());
    });
    EXPECT_TRUE(o.clean()) << o.describe([&](std::size_t i) { return reads[i].what; });
    for (std::size_t i = 0; o.clean() && i < reads.size(); ++i) {
        EXPECT_EQ(got[i].faults, 0) << reads[i].what;
        EXPECT_EQ(got[i].regs, reads[i].want) << reads[i].what;
    }
    if (gc.line) {
        ASSERT_FALSE(spans.empty());
        span::expect_in_child(spans);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LaneGroupChoice, ::testing::ValuesIn(kGroupCases), u16test::case_name<GroupCase>);

}  // namespace
