// Span reads of both layouts on an image whose rows lie 2^30 + 4096 bytes apart: every row is
// open, the gaps between rows are PROT_NONE and every row ends right before an inaccessible page.
// Each case crosses rows or runs along a far one, so row offsets of 2^31 bytes (row 2 on) and
// of 2^32 bytes (row 4 on) are formed on its path. A row offset formed from a 32-bit product
// lands 2 GiB before the image (sign-extended) or in a gap (truncated) and faults, or reads
// the texels of another row.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"
#include "named_cases.h"
#include "span_cases.h"
#include "span_planes_reference.h"

namespace {

using namespace u16test;
using P = ref::SpanPath;
using span::bit;
using span::kInf;
using span::kNaN;
using span::kWalking;
using span::Layout;
using u16test::PrintTo;

constexpr int64_t kPitch = (int64_t{1} << 30) + 4096;
constexpr int32_t W = 32, H = 12;

constexpr uint32_t kEdge = bit(18), kBorder = bit(17), kLinear = kEdge | kBorder, kNearest = bit(1);

// Coordinates in texel units; normalised settings divide them by the extents. Roles, one letter
// per group: F four-lane read, P one-pixel read, Z zeros, G inline gather, R row run, I interior.
struct FarCase {
    const char* name;
    uint32_t samplers;
    ref::SpanRequest r;
    P path;
    const char* roles;                  // the whole-pixel layout's
    const char* planesRoles = nullptr;  // the planes layout's, where they differ
};

const FarCase kCases[] = {
    // Nearest clamp to border: the row run on row 9, and the general path down the rows.
    {"nearest row run on a far row", kNearest, {-5.25f, 9.5f, 1, 0, 0, 48}, P::NearestRowRun, "ZFRRRRRRRFZZ"},
    {"nearest general down the rows", kNearest, {0.5f, 0.25f, 1, 0.9f, 0, 12}, P::NearestGeneral, "FFF"},
    {"nearest general along rows in steps", kNearest, {0.5f, 3.5f, 1, 0.125f, 0, 32}, P::NearestGeneral, "FFFFFFFF"},
    // The members that walk every group through the four-lane core: down the rows, and along a
    // far row on the contiguous and stride-2 row paths of the core.
    {"walking members down the rows", kWalking, {1.5f, 0.5f, 0.5f, 0.875f, 0, 12}, P::SamplingLoop, "FFF"},
    {"walking members contiguous along a far row", kWalking, {0.5f, 9.5f, 1, 0, 0, 32}, P::SamplingLoop, "FFFFFFFF"},
    {"walking members stride 2 along a far row", kWalking, {0.75f, 9.25f, 2, 0, 0, 16}, P::SamplingLoop, "FFFF"},
    // Whole steps along a row: +1 and -1, on texel centres and blended, one row and two rows.
    // Off a texel centre the planes layout's sliding loop also takes the group after the run.
    {"edge row run right on centres one row", kEdge, {-3.5f, 9.5f, 1, 0, 0, 48}, P::RowRun, "PIIIIIIIIPPP"},
    {"edge row run right blended two rows", kEdge, {-3.25f, 9.75f, 1, 0, 0, 48}, P::RowRun, "FIIIIIIIFPPP", "FIIIIIIIIPPP"},
    {"edge row run right blended one row", kEdge, {-3.25f, 9.5f, 1, 0, 0, 48}, P::RowRun, "FIIIIIIIFPPP", "FIIIIIIIIPPP"},
    {"edge row run right on centres two rows", kEdge, {-3.5f, 9.75f, 1, 0, 0, 48}, P::RowRun, "PIIIIIIIIPPP"},
    {"edge row run left on centres one row", kEdge, {35.5f, 9.5f, -1, 0, 0, 48}, P::RowRun, "PIIIIIIIIPPP"},
    {"edge row run left blended two rows", kEdge, {35.75f, 6.25f, -1, 0, 0, 48}, P::RowRun, "PFIIIIIIIFPP"},
    {"edge row run left blended one row", kEdge, {35.75f, 6.5f, -1, 0, 0, 48}, P::RowRun, "PFIIIIIIIFPP"},
    {"edge row run left on centres two rows", kEdge, {35.5f, 6.25f, -1, 0, 0, 48}, P::RowRun, "PIIIIIIIIPPP"},
    {"border row run right on centres one row", kBorder, {-3.5f, 9.5f, 1, 0, 0, 48}, P::RowRun, "ZIIIIIIIIZZZ"},
    {"border row run right blended two rows", kBorder, {-3.25f, 9.75f, 1, 0, 0, 48}, P::RowRun, "FIIIIIIIFZZZ", "FIIIIIIIIZZZ"},
    {"border row run right blended one row", kBorder, {-3.25f, 9.5f, 1, 0, 0, 48}, P::RowRun, "FIIIIIIIFZZZ", "FIIIIIIIIZZZ"},
    {"border row run right on centres two rows", kBorder, {-3.5f, 9.75f, 1, 0, 0, 48}, P::RowRun, "ZIIIIIIIIZZZ"},
    {"border row run left on centres one row", kBorder, {35.5f, 9.5f, -1, 0, 0, 48}, P::RowRun, "ZIIIIIIIIZZZ"},
    {"border row run left blended two rows", kBorder, {35.75f, 6.25f, -1, 0, 0, 48}, P::RowRun, "ZFIIIIIIIFZZ"},
    {"border row run left blended one row", kBorder, {35.75f, 6.5f, -1, 0, 0, 48}, P::RowRun, "ZFIIIIIIIFZZ"},
    {"border row run left on centres two rows", kBorder, {35.5f, 6.25f, -1, 0, 0, 48}, P::RowRun, "ZIIIIIIIIZZZ"},
    // Wider whole steps along a row, and a two-row run whose second row is the last.
    {"row run step 2 blended two rows", kLinear, {0.75f, 10.25f, 2, 0, 0, 16}, P::RowRun, "IIII"},
    {"row run step minus 3 on the last two rows", kLinear, {31.25f, 10.75f, -3, 0, 0, 12}, P::RowRun, "IIF"},
    // Whole steps with dy != 0: diagonals each way, steep, and vertical. A start past 0 puts the
    // first interior group on a far row, so that its first address is formed there too.
    {"diagonal down right on centres", kLinear, {0.5f, 0.5f, 1, 1, 4, 8}, P::Diagonal, "II"},
    {"diagonal down right blended", kLinear, {2.75f, 0.75f, 1, 1, 3, 8}, P::Diagonal, "II"},
    {"diagonal down left blended", kLinear, {20.25f, 0.75f, -1, 1, 2, 12}, P::Diagonal, "IIF"},
    {"diagonal up right blended", kLinear, {3.25f, 11.25f, 2, -1, 0, 12}, P::Diagonal, "IIF"},
    {"diagonal steep down", kLinear, {5.5f, 0.5f, 1, 2, 1, 8}, P::Diagonal, "IF"},
    {"edge diagonal from outside to outside", kEdge, {-5.5f, -5.5f, 1, 1, 0, 20}, P::Diagonal, "FFIIF"},
    {"border diagonal from outside to outside", kBorder, {-5.5f, -5.5f, 1, 1, 0, 20}, P::Diagonal, "ZFIIF"},
    {"vertical down on centres", kLinear, {7.5f, 0.5f, 0, 1, 4, 8}, P::Diagonal, "II"},
    {"vertical up blended", kLinear, {7.25f, 11.25f, 0, -1, 0, 12}, P::Diagonal, "IIF"},
    // A fractional x step on far rows, each way, from beyond one end of the row to beyond the
    // other.
    {"fractional right on a far row", kEdge, {-2.3f, 9.5f, 0.7f, 0, 0, 56}, P::Fractional, "FGGGGGGGGGGGFF"},
    {"fractional left on two far rows", kEdge, {34.2f, 6.25f, -0.6f, 0, 0, 64}, P::Fractional, "FFGGGGGGGGGGGGFF"},
    {"border fractional right on a far row", kBorder, {-2.3f, 9.5f, 0.7f, 0, 0, 56}, P::Fractional, "FGGGGGGGGGGGFZ"},
    {"border fractional left on two far rows", kBorder, {34.2f, 6.25f, -0.6f, 0, 0, 64}, P::Fractional, "FFGGGGGGGGGGGGFZ"},
    // The general path: a fractional y step down the rows, whole x with fractional y, and a
    // border line that enters the image and leaves it.
    {"general down the rows", kLinear, {1.3f, 0.5f, 0.7f, 0.9f, 0, 12}, P::General, "GGG"},
    {"general whole x fractional y", kLinear, {0.5f, 0.25f, 1, 0.85f, 0, 12}, P::General, "GGG"},
    {"border general through the image", kBorder, {-3.3f, -2.5f, 0.7f, 0.9f, 0, 28}, P::General, "ZGGGGZZ"},
    // One sample between the last two rows.
    {"single sample on far rows", kLinear, {10.3f, 10.7f, 0, 0, 0, 8}, P::Single, "PP"},
};

class SpanFarRows : public ::testing::TestWithParam<FarCase> {};

TEST_P(SpanFarRows, EveryPathFormsWideRowOffsets) {
    const FarCase& fc = GetParam();
    SparseImage img(kPitch, 0, W, H, 1);
    if (!img.ok()) GTEST_SKIP() << "cannot reserve address space";
    img.open_rows(0xFA5);
    const ref::SpanImage image{img.data(), img.row_pitch(), W, H};

    // The model's path and roles in both layouts, then one call per copy, setting and layout, all
    // in one child.
    std::vector<span::SpanCall> calls;
    for (unsigned s = 0; s < 32; ++s) {
        if (!(fc.samplers & bit(s))) continue;
        const ref::SpanRequest r = span::for_setting(s, fc.r, W, H);
        for (Layout l : {Layout::Plain, Layout::Planes}) {
            const ref::SpanResult want = span::reference(l, s, image, r);
            const char* roles = l == Layout::Planes && fc.planesRoles ? fc.planesRoles : fc.roles;
            ASSERT_STREQ(ref::span_path_name(want.path), ref::span_path_name(fc.path))
                << "setting " << s << " " << span::layout_name(l) << ": the case no longer takes its path";
            ASSERT_EQ(span::role_letters(want), roles)
                << "setting " << s << " " << span::layout_name(l) << ": the group roles moved";
            for (const Copy& c : runnable_copies())
                calls.push_back({l, c, s, img.desc(), span::request(r, kNaN, -kInf, kInf, kNaN), "", want});
        }
    }
    span::expect_in_child(calls);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpanFarRows, ::testing::ValuesIn(kCases), u16test::case_name<FarCase>);

}  // namespace
