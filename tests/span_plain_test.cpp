// Span reads into whole pixels (plain block 513), called through their table slots: the frame
// (groups, indices, output bytes, count 0), the paths each member chooses and the role of every
// group on them, pinned against the scalar reference bit for bit, with the image and the output
// against guard pages; the faults the row and whole-texel paths must not have; 64-bit addresses.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "elf_symbols.h"
#include "harness.h"
#include "linear_reference.h"
#include "span_cases.h"
#include "span_plain_reference.h"
#include "texel_reference.h"

namespace {

using u16test::ChildOutcome;
using u16test::Copy;
using u16test::Guard;
using u16test::GuardedBuffer;
using u16test::Image;
using u16test::in_child;
using u16test::Shape;
using u16test::span::kInf;
using u16test::span::kNaN;
using u16test::span::kSamplers;
using u16test::span::Layout;
using u16test::span::span_image;
using unorm16_rgbx::ImageDescriptor;
namespace span = u16test::span;

// The plain tables give a request without lanes 2 and 3; a junk profile fills them. The call runs
// in a child (a stray read faults there) and is compared with the reference.
void expect_span(const Copy& c, unsigned s, const ImageDescriptor* d, const ref::SpanImage& image,
                 const ref::SpanRequest& r, int junk = 0) {
    span::expect_reference(Layout::Plain, span::Where::InChild, c, s, d, image, span::with_junk(r, junk));
}
void expect_matches(const Copy& c, unsigned s, Image& im, const ref::SpanRequest& r, int junk = 0) {
    expect_span(c, s, im.descriptor(junk), span_image(im), r, junk);
}

class SpanPlain : public ::testing::TestWithParam<Copy> {};

// ---------------------------------------------------------------------------------------------
// The frame.

TEST_P(SpanPlain, CountZeroTouchesNothing) {
    // Pixel memory and output on PROT_NONE pages: a count of 0 reads no texel and stores nothing,
    // on every path (zero steps included, whose one sample would read).
    const std::size_t ps = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* none = mmap(nullptr, ps, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(none, MAP_FAILED);
    Image im(Shape{16, 8}, Guard::After, 2);
    alignas(16) ImageDescriptor d = *im.descriptor();
    d.data = none;
    const float steps[][2] = {{0, 0}, {1, 0}, {-1, 0}, {2, 0}, {0.5f, 0}, {1, 1}, {0.3f, 0.7f}};
    const ChildOutcome o = in_child([&] {
        for (unsigned s : kSamplers)
            for (const auto& st : steps) {
                const int r = span::plain_fn(GetParam(), s)(&d, _mm_setr_ps(3.5f, 2.5f, 0, 0),
                                                            _mm_setr_ps(st[0], st[1], 0, 0), 0, 0, static_cast<float*>(none));
                if (r != 0) _exit(3);
            }
    });
    EXPECT_TRUE(o.clean()) << o.describe();
    munmap(none, ps);
}

TEST_P(SpanPlain, WritesWholeGroupsAndNothingElse) {
    // count 1..9: 64 x ceil(count / 4) bytes, the elements past count sampled like the others;
    // the guard page after the last group and the canary before the first catch any other store.
    Image im(Shape{16, 8}, Guard::After, 2);
    for (unsigned s : kSamplers)
        for (uint64_t count = 1; count <= 9; ++count) {
            const bool normalized = s & 8u;
            ref::SpanRequest r{normalized ? 0.1f : 1.5f, normalized ? 0.3f : 2.5f, normalized ? 0.05f : 1.0f, 0, 0, count};
            expect_matches(GetParam(), s, im, r, static_cast<int>(count));
        }
}

struct FrameCase {
    const char* name;
    ref::SpanRequest r;
};

TEST_P(SpanPlain, IndexVectorAndCoordinates) {
    // The carried float index and the product rounded before the sum, in every member.
    const FrameCase cases[] = {
        {"start_minus_2", {1.5f, 2.5f, 1.0f, 0.5f, -2, 4}},
        {"product_rounded_first", {1.0f, 2.5f, 0.333333343f, 0.0f, -3, 4}},
        {"carried_index_stalls_at_2_26", {0.5f, 2.5f, 1.0f, 0.0f, 67108864, 12}},
        {"start_wraps", {0.5f, 2.5f, 1.0f, 0.0f, 2147483647, 4}},
        {"start_near_2_24", {0.5f, 2.5f, 1.0f, 0.0f, 16777214, 8}},
    };
    Image im(Shape{16, 8}, Guard::Before, 2);
    for (const FrameCase& fc : cases)
        for (unsigned s : kSamplers) {
            SCOPED_TRACE(fc.name);
            if ((s & 7u) == 0) continue;  // address mode none: the caller keeps samples inside
            expect_matches(GetParam(), s, im, span::for_setting(s, fc.r, 16, 8));
        }
}

// ---------------------------------------------------------------------------------------------
// Paths and group roles, from the cases that tell them apart.

struct PathCase {
    const char* name;
    unsigned s;
    int32_t w, h;
    ref::SpanRequest r;
    ref::SpanPath path;
    const char* roles;
    Guard guard = Guard::After;
};

using P = ref::SpanPath;
constexpr float kX34999998 = 3.49999976f;  // 0x405FFFFF

const PathCase kPathCases[] = {
    // Nearest clamp to border, unnormalised.
    {"nearest_row_left_crossing_interior_right_crossing", 1, 16, 8, {-5.25f, 2, 1, 0, 0, 30}, P::NearestRowRun, "ZFRRRFZZ"},
    {"nearest_row_interior_then_zeros", 1, 16, 8, {12, 2, 1, 0, 0, 12}, P::NearestRowRun, "RZZ"},
    {"nearest_row_straddles_right_end", 1, 16, 8, {14, 2, 1, 0, 0, 12}, P::NearestRowRun, "FZZ"},
    {"nearest_row_narrow_image", 1, 2, 8, {-1, 2, 1, 0, 0, 12}, P::NearestRowRun, "FZZ"},
    {"nearest_row_above_image", 1, 16, 8, {3, -0.5f, 1, 0, 0, 12}, P::NearestBorder, "ZZZ"},
    {"nearest_row_below_image", 1, 16, 8, {3, 8, 1, 0, 0, 12}, P::NearestBorder, "ZZZ"},
    {"nearest_row_minus_zero", 1, 16, 8, {3, -0.0f, 1, 0, 0, 8}, P::NearestRowRun, "RR"},
    {"nearest_row_keeps_stepped_texels", 1, 1100, 8, {1023.99993896484375f, 2, 1, 0, 0, 4}, P::NearestRowRun, "R"},
    {"nearest_guard_fails_for_count_2", 1, 16, 8, {0.99999994f, 2, 1, 0, 0, 2}, P::NearestGeneral, "F"},
    {"nearest_guard_passes_for_count_1", 1, 16, 8, {0.99999994f, 2, 1, 0, 0, 1}, P::NearestRowRun, "R"},
    {"nearest_guard_fails_below_zero", 1, 16, 8, {-0x1p-30f, 2, 1, 0, 0, 8}, P::NearestGeneral, "FF"},
    {"nearest_nan_origin", 1, 16, 8, {kNaN, 2, 1, 0, 0, 8}, P::NearestRowRun, "ZZ"},
    {"nearest_infinite_origin", 1, 16, 8, {kInf, 2, 1, 0, 0, 8}, P::NearestRowRun, "ZZ"},
    {"nearest_minus_infinite_origin", 1, 16, 8, {-kInf, 2, 1, 0, 0, 8}, P::NearestRowRun, "ZZ"},
    // A NaN step counts as equal in the row test: dy NaN reads the row of y0, dx NaN no texel.
    {"nearest_row_nan_dy", 1, 16, 8, {3, 2, 1, kNaN, 0, 8}, P::NearestRowRun, "RR"},
    {"nearest_row_nan_dx", 1, 16, 8, {3, 2, kNaN, 0, 0, 8}, P::NearestRowRun, "ZZ"},
    {"nearest_general_third_step", 1, 16, 8, {1, 2, 0.333333343f, 0, -3, 8}, P::NearestGeneral, "FF"},
    {"nearest_general_sloped", 1, 16, 8, {0, 1, 1, 0.1f, 0, 12}, P::NearestGeneral, "FFF"},
    // The interior bound: float x stays below W while the stepped texels would pass the row's end.
    {"nearest_row_end_bound", 1, 8388613, 1, {0.5f, 0.5f, 1, 0, 8388609, 4}, P::NearestRowRun, "F"},
    // The bound fails after one or two interior groups: the groups left take their own indices.
    {"nearest_row_end_bound_after_one_group", 1, 8388617, 1, {0.5f, 0.5f, 1, 0, 8388609, 8}, P::NearestRowRun, "RF"},
    {"nearest_row_end_bound_after_two_groups", 1, 8388621, 1, {0.5f, 0.5f, 1, 0, 8388609, 12}, P::NearestRowRun, "RRF"},
    // The whole-span test: element 0 at or right of column 0, the last element left of the width.
    // Element 0 in (-1, 0) truncates to column 0 but lies outside: its group is a crossing group.
    {"nearest_whole_span_first_x_in_minus_1_0", 1, 16, 8, {-0.25f, 2, 1, 0, 0, 16}, P::NearestRowRun, "FRRR"},
    {"nearest_whole_span_start_puts_lane_0_left", 1, 16, 8, {2.25f, 2, 1, 0, -3, 8}, P::NearestRowRun, "FR"},
    {"nearest_whole_span_first_x_0", 1, 16, 8, {0, 2, 1, 0, 0, 16}, P::NearestRowRun, "RRRR"},
    {"nearest_whole_span_last_lane_on_last_column", 1, 16, 8, {0.75f, 2, 1, 0, 0, 16}, P::NearestRowRun, "RRRR"},
    {"nearest_whole_span_last_lane_at_row_end", 1, 16, 8, {1, 2, 1, 0, 0, 16}, P::NearestRowRun, "RRRF"},
    // Element indices beyond 2^24 are not exact, so the carried vector and the two ends formed
    // afresh disagree: lane 3 of the last group at 8, the width, carried but 7 afresh.
    {"nearest_whole_span_start_below_minus_2_24", 1, 8, 8, {16777220.0f, 2, 1, 0, -16777220, 8}, P::NearestRowRun, "RF"},
    // Past 2^23 x + 0.5 rounds to even: lane 3's x is 8388610, the width, while its column is
    // the row's last.
    {"nearest_whole_span_last_x_rounds_to_the_width", 1, 8388610, 1, {0.5f, 0.5f, 1, 0, 8388606, 4}, P::NearestRowRun, "F"},
    // The interior's end found by bisection: the row ends 0 to 3 texels into the group after it.
    {"nearest_interior_row_ends_with_a_group", 1, 8, 8, {0.75f, 2, 1, 0, 0, 16}, P::NearestRowRun, "RRZZ"},
    {"nearest_interior_row_ends_1_into_next_group", 1, 9, 8, {0.75f, 2, 1, 0, 0, 16}, P::NearestRowRun, "RRFZ"},
    {"nearest_interior_row_ends_2_into_next_group", 1, 10, 8, {0.75f, 2, 1, 0, 0, 16}, P::NearestRowRun, "RRFZ"},
    {"nearest_interior_row_ends_3_into_next_group", 1, 11, 8, {0.75f, 2, 1, 0, 0, 16}, P::NearestRowRun, "RRFZ"},
    {"nearest_interior_end_rounds_to_the_width", 1, 8388610, 1, {0.5f, 0.5f, 1, 0, 8388598, 16}, P::NearestRowRun, "RRFZ"},
    // From 2^26 on the carried index no longer grows: every group's x stays 0, so the interior
    // walks the row group by group; its bisection would take the indices afresh.
    {"nearest_interior_carried_index_stalls", 1, 16, 8, {-67108864.0f, 2, 1, 0, 67108864, 32}, P::NearestRowRun, "RRRRFFFF"},
    // The carried index stalled before the crossing group ends: the next group still holds lanes
    // left of column 0, so it is a crossing group too, and no run starts left of the row.
    {"nearest_interior_stalled_lanes_left_of_column_0", 1, 22, 6, {-867472576.0f, 0.125f, 1, 0, 867472544, 6},
     P::NearestRowRun, "FF", Guard::Before},
    // Nearest clamp to border, normalised.
    {"nearest_normalized_one_texel", 9, 16, 8, {0.25f, 0.3f, 1, 0, 0, 8}, P::NearestRowRun, "FZ"},
    {"nearest_normalized_left_crossing", 9, 16, 8, {-2.5f, 0.3f, 1, 0, 0, 12}, P::NearestRowRun, "FZZ"},
    {"nearest_normalized_row_outside", 9, 16, 8, {0.25f, 1.5f, 1, 0, 0, 8}, P::NearestRowRun, "FZ"},
    // Linear: entry and case selection.
    {"edge_single_sample", 18, 16, 8, {3.7f, 2.2f, 0, 0, 0, 5}, P::Single, "PP"},
    {"border_single_sample_half_outside", 17, 16, 8, {0.25f, 2.5f, 0, 0, 0, 8}, P::Single, "PP"},
    {"border_single_sample_inside", 17, 16, 8, {3.7f, 2.2f, 0, 0, 0, 4}, P::Single, "P"},
    {"border_whole_span_left", 17, 16, 8, {-3, 2.5f, 1, 0, 0, 3}, P::Outside, "Z"},
    {"border_span_reaches_column_0", 17, 16, 8, {-3, 2.5f, 1, 0, 0, 4}, P::RowRun, "F"},
    {"border_whole_span_below", 17, 16, 8, {2, 8.5f, 0.7f, 0, 0, 8}, P::Outside, "ZZ"},
    {"guard_passes_for_count_2", 18, 16, 8, {kX34999998, 2.5f, 1, 0, 0, 2}, P::RowRun, "I"},
    {"guard_fails_for_count_3", 18, 16, 8, {kX34999998, 2.5f, 1, 0, 0, 3}, P::Fractional, "G"},
    {"guard_fails_at_2_23", 18, 16, 8, {2.5f, 2.5f, 1, 0, 8388608, 1}, P::General, "G"},
    {"guard_fails_after_wrap", 17, 16, 8, {2.5f, 2.5f, 1, 0, 2147483647, 2}, P::General, "Z"},
    // The limit takes the size of the last index: -2 counts as 2, so 1 - 2^-22 is at the limit.
    {"guard_fails_for_last_index_minus_2", 18, 16, 8, {kX34999998, 2.5f, 1, 0, -2, 1}, P::Fractional, "G"},
    // The guard of y apart from x: down a column, y's fraction 1 - 2^-22 passes below the limit
    // for count 2 and fails at it for count 3.
    {"guard_y_passes_for_count_2", 18, 16, 8, {2.5f, kX34999998, 0, 1, 0, 2}, P::Diagonal, "I"},
    {"guard_y_fails_for_count_3", 18, 16, 8, {2.5f, kX34999998, 0, 1, 0, 3}, P::General, "G"},
    {"fractional_y_step_general", 18, 16, 8, {1.5f, 2.5f, 1, 0.5f, 0, 8}, P::General, "GG"},
    {"row_pair_outside_general", 17, 16, 8, {1.5f, 0.2f, 0.5f, 0, 0, 8}, P::General, "GG"},
    {"clamped_origin", 18, 200, 8, {1.5f * 0x1p30f, 2.5f, -(1.5f * 0x1p30f - 128), 0.5f, 0, 4}, P::General, "G"},
    {"edge_inline_stride_two", 18, 16, 8, {1.3f, 2.3f, 2, 0.0000001f, 0, 12}, P::General, "GGG"},
    {"border_inline_phases", 17, 16, 8, {-20, 3.5f, 1, 0.1f, 0, 48}, P::General, "ZZZZZGGGGGZZ"},
    // Whole steps whose 32-bit columns would wrap go to the general path.
    {"edge_wrapping_columns", 18, 16, 16, {0.5f, 0.5f, 0x1p30f, 1, 0, 4}, P::General, "G", Guard::Before},
    {"border_wrapping_columns", 17, 16, 16, {0.5f, 0.5f, 0x1p30f, 1, 0, 4}, P::General, "G", Guard::Before},
    {"edge_wrapping_columns_after", 18, 16, 16, {0.5f, 0.5f, 0x1p30f, 1, 0, 4}, P::General, "G"},
    {"border_origin_beyond_32_bits", 17, 16, 8, {-3.0e9f, 2.5f, 0x1p30f, 0, 0, 8}, P::General, "ZZ"},
    // The range check per axis, the other axis without a step: the last element's second index
    // 127 + 3 x 715827840 = 2^31 - 1 is just inside, from 128 on just past.
    {"edge_range_x_just_inside", 18, 16, 8, {127.5f, 2.5f, 715827840.0f, 0, 0, 4}, P::RowRun, "P"},
    {"edge_range_x_just_past", 18, 16, 8, {128.5f, 2.5f, 715827840.0f, 0, 0, 4}, P::General, "G"},
    {"edge_range_y_just_inside", 18, 16, 8, {2.5f, 127.5f, 0, 715827840.0f, 0, 4}, P::Diagonal, "F"},
    {"edge_range_y_just_past", 18, 16, 8, {2.5f, 128.5f, 0, 715827840.0f, 0, 4}, P::General, "G"},
    // Rows 2^29 apart, at each end of the range: the smallest first index -2^31 is inside and
    // -2^31 - 1 past; the largest second index 2^31 - 1 inside and 2^31 past. Past it the general
    // path's gather rounds otherwise than the diagonal's groups through the four-lane read.
    {"edge_range_y_first_index_just_inside", 18, 16, 16, {0.75f, 0.5f, 2, 0x1p29f, -4, 8}, P::Diagonal, "FF"},
    {"edge_range_y_first_index_just_past", 18, 16, 16, {0.75f, -0.25f, 2, 0x1p29f, -4, 8}, P::General, "GG"},
    {"edge_range_y_last_index_just_inside", 18, 16, 16, {0.75f, -1.25f, 2, 0x1p29f, -3, 5}, P::Diagonal, "FF"},
    {"edge_range_y_last_index_just_past", 18, 16, 16, {0.75f, 0.5f, 2, 0x1p29f, -3, 5}, P::General, "GG"},
    {"edge_range_y_upward_just_past", 18, 16, 16, {0.75f, -0.25f, 2, -0x1p29f, -3, 5}, P::General, "GG"},
    // Fractional x step on fixed rows.
    {"edge_fractional_one_row", 18, 16, 8, {2.3f, 2.5f, 0.7f, 0, 0, 24}, P::Fractional, "GGGGFF"},
    {"border_fractional_one_row", 17, 16, 8, {2.3f, 2.5f, 0.7f, 0, 0, 24}, P::Fractional, "GGGGFF"},
    {"edge_fractional_descending_two_rows", 18, 16, 8, {14.2f, 2.2f, -0.6f, 0, 0, 24}, P::Fractional, "GGGGGF"},
    {"border_fractional_leading_zeros", 17, 16, 8, {-9, 3.5f, 0.5f, 0, 0, 48}, P::Fractional, "ZZZZFGGGGGGG"},
    {"border_fractional_trailing_zeros", 17, 16, 8, {10, 3.5f, 1.5f, 0, 0, 24}, P::Fractional, "GFZZZZ"},
    {"edge_fractional_zero_step", 18, 16, 8, {kX34999998, 2.5f, 0, 0, 0, 3}, P::Fractional, "G"},
    {"edge_fractional_descending", 18, 16, 8, {12.3f, 2.5f, -0.7f, 0, 0, 24}, P::Fractional, "GGGGFF"},
    {"border_fractional_descending", 17, 16, 8, {12.3f, 2.5f, -0.7f, 0, 0, 24}, P::Fractional, "GGGGFZ"},
    // Fractional path with non-finite values: the edge tests send them to the four-lane core.
    {"border_fractional_nan_origin", 17, 16, 8, {kNaN, 2.5f, 0.5f, 0, 0, 12}, P::Fractional, "FFF"},
    {"edge_fractional_infinite_step", 18, 16, 8, {2.5f, 2.5f, kInf, 0, 0, 12}, P::Fractional, "FFF"},
    {"border_fractional_nan_step", 17, 16, 8, {2.5f, 2.5f, kNaN, 0, 0, 12}, P::Fractional, "FFF"},
    {"edge_fractional_nan_step", 18, 16, 8, {2.5f, 2.5f, kNaN, 0, 0, 12}, P::Fractional, "FFF"},
    {"edge_fractional_minus_infinite_origin", 18, 16, 8, {-kInf, 2.5f, 0.5f, 0, 0, 12}, P::Fractional, "FFF"},
    // Integer steps along a row, clamp to edge.
    {"edge_row_near_run", 18, 16, 8, {-5.3f, 2.5f, 1, 0, 0, 12}, P::RowRun, "PFI"},
    {"edge_row_descending_far_run", 18, 16, 8, {10.5f, 3.5f, -1, 0, 0, 16}, P::RowRun, "IIFP"},
    {"edge_row_all_left", 18, 16, 8, {5.5f, 2.5f, 1, 0, -20, 8}, P::RowRun, "PP"},
    {"edge_row_ends_at_last_byte", 18, 16, 8, {11.75f, 7.5f, 1, 0, 0, 4}, P::RowRun, "I"},
    {"edge_row_descending_pairs", 18, 16, 8, {11.75f, 2.5f, -1, 0, 0, 16}, P::RowRun, "IIIF"},
    {"edge_row_descending_pair_then_far", 18, 16, 8, {7.75f, 2.5f, -1, 0, 0, 16}, P::RowRun, "IIFP"},
    {"edge_row_descending_single", 18, 16, 8, {3.75f, 2.5f, -1, 0, 0, 16}, P::RowRun, "IFPP"},
    {"edge_row_clamped_rows_above", 18, 16, 8, {2.3f, 0.2f, 1, 0, 0, 12}, P::RowRun, "III"},
    {"edge_row_clamped_rows_below", 18, 16, 8, {2.3f, 7.8f, 1, 0, 0, 12}, P::RowRun, "III"},
    {"edge_row_rows_outside", 18, 16, 8, {2.3f, 9, 1, 0, 0, 12}, P::RowRun, "III"},
    {"edge_row_step_3", 18, 16, 8, {-20.3f, 2.2f, 3, 0, 0, 24}, P::RowRun, "PFIFPP"},
    {"edge_row_step_minus_5", 18, 40, 8, {60.3f, 2.2f, -5, 0, 0, 24}, P::RowRun, "PFIFPP"},
    {"edge_row_step_2", 18, 40, 8, {4, 2, 2, 0, 0, 24}, P::RowRun, "IIIIFP"},
    {"edge_row_step_minus_2", 18, 40, 8, {70.5f, 2.5f, -2, 0, 0, 40}, P::RowRun, "PPPPIIIIIP"},
    // The row run planned in one test: each side of each bound, with and without the blended
    // neighbour, so that a crossing group is there or not at each edge.
    {"edge_row_plan_first_column_minus_1", 18, 16, 8, {-0.5f, 2.5f, 1, 0, 0, 8}, P::RowRun, "FI"},
    {"edge_row_plan_first_column_0_blended", 18, 16, 8, {0.75f, 2.5f, 1, 0, 0, 8}, P::RowRun, "II"},
    {"edge_row_plan_last_column_w_minus_1", 18, 16, 8, {8.5f, 2.5f, 1, 0, 0, 8}, P::RowRun, "II"},
    {"edge_row_plan_last_column_w", 18, 16, 8, {9.5f, 2.5f, 1, 0, 0, 8}, P::RowRun, "IF"},
    {"edge_row_plan_blended_last_column_w_minus_2", 18, 16, 8, {7.75f, 2.5f, 1, 0, 0, 8}, P::RowRun, "II"},
    {"edge_row_plan_blended_last_column_w_minus_1", 18, 16, 8, {8.75f, 2.5f, 1, 0, 0, 8}, P::RowRun, "IF"},
    {"edge_row_plan_leftward_first_column_w_minus_1", 18, 16, 8, {15.5f, 2.5f, -1, 0, 0, 8}, P::RowRun, "II"},
    {"edge_row_plan_leftward_first_column_w", 18, 16, 8, {16.5f, 2.5f, -1, 0, 0, 8}, P::RowRun, "FI"},
    {"edge_row_plan_leftward_blended_first_column_w_minus_2", 18, 16, 8, {14.75f, 2.5f, -1, 0, 0, 8}, P::RowRun, "II"},
    {"edge_row_plan_leftward_blended_first_column_w_minus_1", 18, 16, 8, {15.75f, 2.5f, -1, 0, 0, 8}, P::RowRun, "FI"},
    {"edge_row_plan_leftward_last_column_0", 18, 16, 8, {7.5f, 2.5f, -1, 0, 0, 8}, P::RowRun, "II"},
    {"edge_row_plan_leftward_last_column_minus_1", 18, 16, 8, {6.5f, 2.5f, -1, 0, 0, 8}, P::RowRun, "IF"},
    // Integer steps along a row, clamp to border.
    {"border_row_near_zeros", 17, 16, 8, {-5.3f, 2.5f, 1, 0, 0, 12}, P::RowRun, "ZFI"},
    {"border_row_descending", 17, 16, 8, {10.5f, 3.5f, -1, 0, 0, 16}, P::RowRun, "IIFZ"},
    {"border_row_both_edges", 17, 16, 8, {-10, 5.5f, 1, 0, 0, 40}, P::RowRun, "ZZFIIIFZZZ"},
    {"border_row_top_row_outside", 17, 16, 8, {2.3f, 0.2f, 1, 0, 0, 12}, P::RowRun, "III"},
    {"border_row_bottom_row_outside", 17, 16, 8, {2.3f, 7.8f, 1, 0, 0, 12}, P::RowRun, "III"},
    {"border_row_step_minus_3", 17, 40, 8, {60.3f, 2.2f, -3, 0, 0, 40}, P::RowRun, "ZFIIIFZZZZ"},
    {"border_row_one_texel_wide", 17, 1, 8, {-2.25f, 3.5f, 1, 0, 0, 12}, P::RowRun, "FZZ"},
    // Integer diagonal steps.
    {"edge_vertical_on_centres", 18, 8, 17, {7.5f, 2.5f, 0, 1, 0, 12}, P::Diagonal, "III"},
    {"edge_diagonal_head_and_tail", 18, 16, 40, {0.7f, 0.3f, 1, 1, 0, 36}, P::Diagonal, "FIIFFFFFF"},
    {"border_diagonal_none_gone", 17, 16, 40, {0.7f, 0.3f, 1, 1, 0, 36}, P::Diagonal, "FIIFFFFFF"},
    {"border_diagonal_zero_runs", 17, 16, 16, {-10.5f, -12.5f, 1, 1, 0, 40}, P::Diagonal, "ZZZFIIFFZZ"},
    {"edge_diagonal_long_head", 18, 16, 16, {-10.5f, -12.5f, 1, 1, 0, 40}, P::Diagonal, "FFFFIIFFFF"},
    {"border_diagonal_variant_1", 17, 16, 16, {30.5f, -6.5f, -1, 1, 0, 40}, P::Diagonal, "ZZZFIFZZZZ"},
    {"border_diagonal_variant_3", 17, 16, 40, {15.3f, 39.6f, -1, -2, 0, 20}, P::Diagonal, "FIIFZ"},
    {"border_diagonal_variant_2", 17, 16, 16, {3.5f, 20.5f, 1, -1, 0, 32}, P::Diagonal, "ZFIFFFZZ"},
    {"edge_vertical_straddles_column_0", 18, 16, 16, {0.25f, 3.5f, 0, 1, 0, 12}, P::Diagonal, "FFF"},
    {"border_vertical_straddles_column_0", 17, 16, 16, {0.25f, 3.5f, 0, 1, 0, 12}, P::Diagonal, "FFF"},
    {"edge_diagonal_centres", 18, 16, 16, {-9.5f, -9.5f, 1, 1, 0, 40}, P::Diagonal, "FFFIIIFFFF"},
    {"edge_diagonal_blended", 18, 16, 16, {-9.25f, -9.25f, 1, 1, 0, 40}, P::Diagonal, "FFFIIIFFFF"},
    {"edge_diagonal_never_inside", 18, 16, 16, {-100, 5, 1, -1, 0, 8}, P::Diagonal, "FF"},
    {"edge_diagonal_steep", 18, 16, 40, {14.5f, 38.25f, -3, -1, 0, 16}, P::Diagonal, "IFFF"},
};

using u16test::PrintTo;

class SpanPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(SpanPaths, ReferencePathAndRoles) {
    // The reference follows the cases as the members' descriptions lay them out.
    const PathCase& pc = GetParam();
    Image im(Shape{pc.w, pc.h}, pc.guard, 2);
    const ref::SpanResult want = ref::span_read(pc.s, span_image(im), pc.r);
    EXPECT_EQ(ref::span_path_name(want.path), std::string(ref::span_path_name(pc.path)));
    EXPECT_EQ(span::role_letters(want), pc.roles);
}

TEST_P(SpanPaths, EveryCopyMatchesTheReference) {
    const PathCase& pc = GetParam();
    Image im(Shape{pc.w, pc.h}, pc.guard, 2);
    for (const Copy& c : u16test::runnable_copies()) {
        for (int junk = 0; junk < 2; ++junk) expect_matches(c, pc.s, im, pc.r, junk);
    }
}

// The same spans with the image placed against the other guard page.
TEST_P(SpanPaths, OtherGuard) {
    const PathCase& pc = GetParam();
    if (static_cast<int64_t>(pc.w) * pc.h > (1 << 20)) GTEST_SKIP() << "large image";
    Image im(Shape{pc.w, pc.h}, pc.guard == Guard::After ? Guard::Before : Guard::After, 2);
    for (const Copy& c : u16test::runnable_copies()) expect_matches(c, pc.s, im, pc.r);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpanPaths, ::testing::ValuesIn(kPathCases), u16test::case_name<PathCase>);

// ---------------------------------------------------------------------------------------------
// Check values where the roles differ in the last bit.

std::vector<ref::Lanes> run_direct(const Copy& c, unsigned s, Image& im, const ref::SpanRequest& r) {
    return span::run({Layout::Plain, c, s, im.descriptor(), span::with_junk(r, 0)}).elements;
}

TEST_P(SpanPlain, BlendFormsOfTheWholeTexelPaths) {
    Image im(Shape{16, 8}, Guard::After, 2);
    std::memset(im.data(), 0, im.bytes());
    // Step 2: the pair blends the stored values, then scales (scale x 1002.5); step 1 scales each
    // texel first. Rows 1 and 2 equal, so the y blend keeps the row value.
    for (int y : {1, 2}) im.set(3, y, 1000), im.set(4, y, 1005), im.set(5, y, 1000);
    for (unsigned s : {17u, 18u}) {
        EXPECT_EQ(run_direct(GetParam(), s, im, {4.0f, 2.0f, 2.0f, 0, 0, 4})[0][0], 0x3C7AA0FBu) << s;
        EXPECT_EQ(run_direct(GetParam(), s, im, {4.0f, 2.0f, 1.0f, 0, 0, 4})[0][0], 0x3C7AA0FAu) << s;
    }
    // The diagonal interior blends the stored values as well: 28 and 1028 with w 0.25.
    Image dim(Shape{16, 16}, Guard::After, 2);
    std::memset(dim.data(), 0, dim.bytes());
    for (int n = 0; n < 4; ++n) dim.set(2 + n, 2 + n, 28), dim.set(3 + n, 2 + n, 1028);
    for (unsigned s : {17u, 18u}) {
        const auto px = run_direct(GetParam(), s, dim, {2.75f, 2.5f, 1, 1, 0, 4});
        EXPECT_EQ(px[0][0], 0x3B8B008Bu) << s;
    }
}

TEST_P(SpanPlain, InteriorKeepsTheOriginsWeight) {
    // x0 = 3.0000002: every interior element blends with w 0.50000024, also element 1, whose own
    // coordinate rounds to 4.0 (the four-lane read would give 0.5).
    Image im(Shape{16, 8}, Guard::After, 2);
    std::memset(im.data(), 0, im.bytes());
    for (int x = 0; x < 16; ++x) im.set(x, 2, x % 2 ? 0 : 65535);
    for (unsigned s : {17u, 18u}) {
        const auto px = run_direct(GetParam(), s, im, {3.0000002f, 2.5f, 1, 0, 0, 4});
        EXPECT_EQ(px[1][0], 0x3F000004u) << s;
    }
}

TEST_P(SpanPlain, BorderRowsFadeWithTheWeight) {
    Image im(Shape{16, 8}, Guard::After, 2);
    for (float y0 : {0.2f, 7.8f}) {
        const auto px = run_direct(GetParam(), 17, im, {2.5f, y0, 1, 0, 0, 4});
        EXPECT_EQ(px[0][3], y0 < 1 ? 0x3F333333u : 0x3F333330u) << y0;
    }
}

TEST_P(SpanPlain, SingleSampleBlendsStoredValues) {
    // A 2 x 1 image, red 65535 and 0, at (1.1, 0.5): (65535 + w (0 - 65535)) x scale, bits
    // 0x3ECCCCCD; scaling each texel first would give 0x3ECCCCCC.
    Image im(Shape{2, 1}, Guard::After, 2);
    std::memset(im.data(), 0, im.bytes());
    im.set(0, 0, 65535);
    for (unsigned s : {17u, 18u}) {
        const auto px = run_direct(GetParam(), s, im, {1.1f, 0.5f, 0, 0, 0, 4});
        for (const auto& p : px) EXPECT_EQ(p[0], 0x3ECCCCCDu) << s;
    }
    // A zero step whose x guard fails takes the fractional path: scaled first.
    const auto px = run_direct(GetParam(), 18, im, {1.1f, 0.5f, 0, 0, 0, 1u << 22});
    EXPECT_EQ(px[0][0], 0x3ECCCCCCu);
}

TEST_P(SpanPlain, NearestRowRunStepsFromItsFirstTexel) {
    // x0 = 1024 - 2^-14: the run reads texels 1023..1026 although lanes 1..3 round to 1025..1027.
    Image im(Shape{1100, 4}, Guard::After, 2);
    const auto px = run_direct(GetParam(), 1, im, {1023.99993896484375f, 2, 1, 0, 0, 4});
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(px[k], ref::float_result(ref::load_texel(im.data() + im.offset(1023 + k, 2)))) << k;
    }
}

// ---------------------------------------------------------------------------------------------
// Random spans against the reference, every member, both guards.

TEST_P(SpanPlain, RandomAgainstReference) {
    u16test::Rng rng(0x5ba7 + std::hash<std::string>{}(GetParam().isa));
    const float steps[] = {0, 1, -1, 2, -2, 3, -3, 5, 0.5f, -0.75f, 0.3f, 1.25f};
    for (int iter = 0; iter < 60; ++iter) {
        const int32_t w = rng.range(1, 40), h = rng.range(1, 20);
        Image im(Shape{w, h, 1, rng.range(0, 3) * 2}, iter % 2 ? Guard::Before : Guard::After, 2);
        im.fill_random(rng.next());
        for (unsigned s : kSamplers) {
            const bool none = (s & 7u) == 0;
            ref::SpanRequest r;
            auto frac = [&] { return rng.range(0, 15) * 0.25f + (rng.chance(30) ? rng.range(1, 999) * 1e-4f : 0.0f); };
            r.x0 = rng.range(-w, 2 * w) + frac();
            r.y0 = rng.range(-h, 2 * h) + frac();
            r.dx = steps[rng.range(0, 11)];
            r.dy = rng.chance(45) ? 0.0f : steps[rng.range(0, 11)];
            r.start = rng.chance(20) ? rng.range(-1000, 1000) : rng.range(-8, 8);
            r.count = static_cast<uint64_t>(rng.range(0, 48));
            if (none) {
                // Address mode none: the caller keeps every sample inside.
                r.x0 = 0.5f + static_cast<float>(rng.range(0, w - 1)), r.y0 = 0.5f + static_cast<float>(rng.range(0, h - 1));
                r.dx = r.dy = 0;
                r.start = 0;
            }
            expect_matches(GetParam(), s, im, span::for_setting(s, r, w, h), iter);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Every row guarded by itself: the row and whole-texel paths read only texels of the rows and
// columns their groups use, nothing past either end of a row.

struct RowSpan {
    unsigned s;
    ref::SpanRequest r;
};
// Origins chosen so that interior groups end on column 39 (the row's last) or column 0.
const RowSpan kRowSpans[] = {
    {1, {0.5f, 3.5f, 1, 0, 0, 60}},        // nearest row run
    {1, {-2.5f, 3.5f, 1, 0, 0, 60}},
    {18, {3.75f, 3.25f, 1, 0, 0, 60}},     // row runs: blended, two rows
    {18, {39.75f, 3.25f, -1, 0, 0, 60}},
    {18, {0.5f, 3.5f, 1, 0, 0, 60}},       // on texel centres, one row
    {18, {39.5f, 3.5f, -1, 0, 0, 60}},
    {18, {1.5f, 3.5f, 2, 0, 0, 24}},
    {18, {0.75f, 3.25f, 2, 0, 0, 24}},
    {18, {39.5f, 3.5f, -2, 0, 0, 24}},
    {18, {38.75f, 3.5f, -2, 0, 0, 24}},
    {18, {6.5f, 3.75f, 3, 0, 0, 16}},
    {18, {39.5f, 3.5f, -3, 0, 0, 16}},
    {17, {3.75f, 3.5f, 1, 0, 0, 60}},
    {17, {39.75f, 0.25f, -1, 0, 0, 60}},   // top row outside
    {17, {0.75f, 7.75f, 2, 0, 0, 24}},     // bottom row outside
    {17, {38.75f, 3.5f, -5, 0, 0, 12}},
    {18, {0.5f, 3.25f, 0.7f, 0, 0, 64}},   // fractional
    {17, {39.5f, 3.5f, -0.7f, 0, 0, 64}},
    {18, {0.75f, 0.25f, 1, 1, 0, 12}},     // diagonal, every variant
    {17, {39.25f, 0.5f, -1, 1, 0, 12}},
    {18, {0.5f, 7.75f, 3, -1, 0, 12}},
    {17, {39.75f, 7.5f, -2, -1, 0, 12}},
    {18, {39.5f, 0.5f, 0, 1, 0, 12}},      // vertical on the last column
    {17, {0.5f, 7.5f, 0, -1, 0, 12}},
};

TEST_P(SpanPlain, RowPathsStayInsideTheirRows) {
    for (u16test::Side side : {u16test::Side::High, u16test::Side::Low}) {
        u16test::PagedRows img(40, 8, 1, 2);
        img.arrange(side, side == u16test::Side::High ? 39 : 0);
        img.fill_random(0x40);
        const ref::SpanImage im{img.data(), img.row_pitch(), 40, 8};
        for (const RowSpan& rs : kRowSpans) expect_span(GetParam(), rs.s, img.desc(), im, rs.r);
    }
}

// ---------------------------------------------------------------------------------------------
// 64-bit addresses: rows 2^30 bytes apart, only the last one accessible, at 3 x 2^30.

TEST_P(SpanPlain, RowOffsetsBeyond2To31) {
    u16test::SparseImage img(int64_t{1} << 30, 0, 64, 4, 1);
    if (!img.ok()) GTEST_SKIP() << "cannot reserve address space";
    img.open_row(3, 0, 0x31);
    const ref::SpanImage im{img.data(), img.row_pitch(), 64, 4};
    struct Sparse {
        unsigned s;
        ref::SpanRequest r;
    };
    const Sparse spans[] = {
        {1, {-2.5f, 3.5f, 1, 0, 0, 40}},       // nearest row run
        {18, {-5.25f, 3.5f, 1, 0, 0, 80}},     // row runs, each form
        {18, {70.5f, 3.5f, -1, 0, 0, 80}},
        {18, {2.75f, 3.5f, 2, 0, 0, 40}},
        {18, {60.5f, 3.5f, -3, 0, 0, 24}},
        {17, {-5.25f, 3.5f, 1, 0, 0, 80}},
        {17, {70.25f, 3.5f, -1, 0, 0, 80}},
        {17, {1.5f, 3.5f, 2, 0, 0, 40}},
        {18, {1.3f, 3.5f, 0.7f, 0, 0, 80}},    // fractional
        {17, {1.3f, 3.5f, 0.7f, 0, 0, 80}},
        {18, {10.3f, 3.5f, 0, 0, 0, 8}},       // single sample
        {17, {10.3f, 3.5f, 0, 0, 0, 8}},
        {18, {1.3f, 3.5f, 0.7f, 0.0001f, 0, 40}},  // general
        {17, {1.3f, 3.5f, 0.7f, 0.0001f, 0, 40}},
    };
    for (const Sparse& sp : spans) expect_span(GetParam(), sp.s, img.desc(), im, sp.r);
}

// ---------------------------------------------------------------------------------------------
// The private one-pixel read keeps its name and computes the one-pixel clamp-to-edge read.

TEST_P(SpanPlain, PrivateOnePixelRead) {
    const std::string name = std::string("__read_2d_ff_unnormalized_linear_clamp_edge_unorm16_rgbx_") + GetParam().isa;
    const auto addrs = u16test::library_symbols().addresses_of(name);
    ASSERT_EQ(addrs.size(), 1u) << name;
    for (int i = 0; i < 1027; ++i) EXPECT_NE(reinterpret_cast<uintptr_t>(GetParam().plain[i]), addrs[0]) << i;
    using OneFn = __m128 (*)(const ImageDescriptor*, __m128);
    const OneFn fn = reinterpret_cast<OneFn>(addrs[0]);
    Image im(Shape{16, 8}, Guard::After, 2);
    ref::Extent e;
    e.size[0] = 16, e.size[1] = 8, e.maxIndex[0] = 15, e.maxIndex[1] = 7;
    const ref::Fetch fetch = [&](int32_t x, int32_t y, int32_t) { return ref::load_texel(im.data() + im.offset(x, y)); };
    const float coords[][2] = {{3.5f, 2.5f}, {3.7f, 2.2f}, {0.25f, 1}, {-3, 2}, {16, 2}, {21, 2},
                               {15.25f, 3}, {kNaN, 2.5f}, {2.5f, kNaN}, {-kInf, 8}, {15.75f, 7.75f}};
    for (const auto& cxy : coords) {
        const float c[3] = {cxy[0], cxy[1], 0};
        const ref::Lanes want = ref::read_linear({ref::Mode::Edge, false, true}, ref::Shape::Image2d, c, e, fetch);
        alignas(16) uint32_t got[4];
        _mm_store_ps(reinterpret_cast<float*>(got), fn(im.descriptor(), _mm_setr_ps(cxy[0], cxy[1], kNaN, 1)));
        EXPECT_EQ(ref::Lanes({got[0], got[1], got[2], got[3]}), want) << cxy[0] << ", " << cxy[1];
    }
}

// The AVX10 span reads clear the upper halves of the vector registers before they return: every
// upper half is dirtied before the call and read right after it (the test's own code in between
// is legacy SSE, which leaves upper halves as they are).
TEST(SpanPlainAvx, UpperHalvesClearedOnReturn) {
    const Copy* avx = nullptr;
    for (const Copy& c : u16test::runnable_copies())
        if (c.avx) avx = &c;
    if (!avx) GTEST_SKIP() << "no AVX on this processor";
    Image im(Shape{16, 8}, Guard::After, 2);
    const ref::SpanRequest spans[] = {{1.5f, 2.5f, 1, 0, 0, 8}, {1.25f, 2.25f, 1, 0, 0, 8}, {0.3f, 0.4f, 0.7f, 0.3f, 0, 8},
                                      {3.5f, 2.5f, 0, 0, 0, 8}, {1.5f, 2.5f, 0.5f, 0, 0, 8}};
    for (unsigned s : kSamplers)
        for (const ref::SpanRequest& r : spans) {
            if ((s & 7u) == 0) continue;  // address mode none: these samples leave its limits
            GuardedBuffer out(64 * ((r.count + 3) / 4));
            const unorm16_rgbx::ReadSpanPlainFn fn = span::plain_fn(*avx, s);
            const ImageDescriptor* d = im.descriptor();
            asm volatile(
                "vpcmpeqd %%xmm15, %%xmm15, %%xmm15\n\t"
                "vinsertf128 $1, %%xmm15, %%ymm0, %%ymm0\n\tvinsertf128 $1, %%xmm15, %%ymm1, %%ymm1\n\t"
                "vinsertf128 $1, %%xmm15, %%ymm2, %%ymm2\n\tvinsertf128 $1, %%xmm15, %%ymm3, %%ymm3\n\t"
                "vinsertf128 $1, %%xmm15, %%ymm4, %%ymm4\n\tvinsertf128 $1, %%xmm15, %%ymm5, %%ymm5\n\t"
                "vinsertf128 $1, %%xmm15, %%ymm6, %%ymm6\n\tvinsertf128 $1, %%xmm15, %%ymm7, %%ymm7\n\t"
                "vinsertf128 $1, %%xmm15, %%ymm8, %%ymm8\n\tvinsertf128 $1, %%xmm15, %%ymm9, %%ymm9\n\t"
                "vinsertf128 $1, %%xmm15, %%ymm10, %%ymm10\n\tvinsertf128 $1, %%xmm15, %%ymm11, %%ymm11\n\t"
                "vinsertf128 $1, %%xmm15, %%ymm12, %%ymm12\n\tvinsertf128 $1, %%xmm15, %%ymm13, %%ymm13\n\t"
                "vinsertf128 $1, %%xmm15, %%ymm14, %%ymm14\n\tvinsertf128 $1, %%xmm15, %%ymm15, %%ymm15"
                ::: "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10",
                    "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
            const int ret = fn(d, _mm_setr_ps(r.x0, r.y0, 0, 0), _mm_setr_ps(r.dx, r.dy, 0, 0), r.start, r.count,
                               out.as<float>());
            int dirty;
            asm volatile(
                "vextractf128 $1, %%ymm0, %%xmm0\n\t"
                "vextractf128 $1, %%ymm1, %%xmm1\n\tvpor %%xmm1, %%xmm0, %%xmm0\n\t"
                "vextractf128 $1, %%ymm2, %%xmm1\n\tvpor %%xmm1, %%xmm0, %%xmm0\n\t"
                "vextractf128 $1, %%ymm3, %%xmm1\n\tvpor %%xmm1, %%xmm0, %%xmm0\n\t"
                "vextractf128 $1, %%ymm4, %%xmm1\n\tvpor %%xmm1, %%xmm0, %%xmm0\n\t"
                "vextractf128 $1, %%ymm5, %%xmm1\n\tvpor %%xmm1, %%xmm0, %%xmm0\n\t"
                "vextractf128 $1, %%ymm6, %%xmm1\n\tvpor %%xmm1, %%xmm0, %%xmm0\n\t"
                "vextractf128 $1, %%ymm7, %%xmm1\n\tvpor %%xmm1, %%xmm0, %%xmm0\n\t"
                "vextractf128 $1, %%ymm8, %%xmm1\n\tvpor %%xmm1, %%xmm0, %%xmm0\n\t"
                "vextractf128 $1, %%ymm9, %%xmm1\n\tvpor %%xmm1, %%xmm0, %%xmm0\n\t"
                "vextractf128 $1, %%ymm10, %%xmm1\n\tvpor %%xmm1, %%xmm0, %%xmm0\n\t"
                "vextractf128 $1, %%ymm11, %%xmm1\n\tvpor %%xmm1, %%xmm0, %%xmm0\n\t"
                "vextractf128 $1, %%ymm12, %%xmm1\n\tvpor %%xmm1, %%xmm0, %%xmm0\n\t"
                "vextractf128 $1, %%ymm13, %%xmm1\n\tvpor %%xmm1, %%xmm0, %%xmm0\n\t"
                "vextractf128 $1, %%ymm14, %%xmm1\n\tvpor %%xmm1, %%xmm0, %%xmm0\n\t"
                "vextractf128 $1, %%ymm15, %%xmm1\n\tvpor %%xmm1, %%xmm0, %%xmm0\n\t"
                "vptest %%xmm0, %%xmm0\n\tsetnz %%al\n\tmovzbl %%al, %0\n\tvzeroupper"
                : "=r"(dirty)
                :
                : "rax", "xmm0", "xmm1", "cc");
            EXPECT_EQ(ret, 0);
            EXPECT_EQ(dirty, 0) << "setting " << s << " " << span::describe(r);
        }
}

INSTANTIATE_TEST_SUITE_P(Copies, SpanPlain, ::testing::ValuesIn(u16test::runnable_copies()),
                         u16test::copy_param_name);

}  // namespace
