// Span reads into channel planes (transposed block 2563), called through their table slots as a
// runtime calls them: every path and every role at the ends of a run pinned against the scalar
// reference, images guarded on both sides, the four arrays guarded after their last byte and
// watched before their first, in every copy.
#include <gtest/gtest.h>
#include <immintrin.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "harness.h"
#include "span_cases.h"
#include "span_planes_reference.h"
#include "texel_reference.h"

namespace {

using u16test::Copy;
using u16test::GuardedBuffer;
using u16test::Guard;
using u16test::span::describe;
using u16test::span::kInf;
using u16test::span::kNaN;
using u16test::span::kSamplers;
using u16test::span::Layout;
using u16test::span::Request;
using u16test::span::span_image;
using ref::SpanRole;
using unorm16_rgbx::ImageDescriptor;
namespace span = u16test::span;

// The call checked against the planes reference in this process, or in a child where a stray
// access faults; the number of differing elements.
int compare(const Copy& c, unsigned s, const ImageDescriptor* d, const ref::SpanImage& si, const Request& q,
            const std::string& what) {
    return span::expect_reference(Layout::Planes, span::Where::InProcess, c, s, d, si, q, what);
}
int compare_in_child(const Copy& c, unsigned s, const ImageDescriptor* d, const ref::SpanImage& si, const Request& q,
                     const std::string& what) {
    return span::expect_reference(Layout::Planes, span::Where::InChild, c, s, d, si, q, what);
}

// ---------------------------------------------------------------------------------------------
// The paths and the roles of the groups at the ends of each run, from the examples the
// behaviour is defined by. Roles: F four-lane read, Z zeros without a read, O one-pixel read
// replicated, G gather arithmetic inline, R nearest row run, I whole-step interior.
struct SpanCase {
    const char* name;
    unsigned sampler;
    int32_t width, height;
    float ox, oy, dx, dy;
    int32_t start;
    uint64_t count;
    const char* path;
    const char* roles;  // nullptr: not pinned
};

constexpr float kJustBelowOne = 1.0f - 5.9604645e-08f;   // 1 - 2^-24
constexpr float kNineBelowOne = 1.0f - 9 * 5.9604645e-08f;

const SpanCase kSpanCases[] = {
    // Nearest clamp to border.
    {"nearest_row_run_both_edges", 1, 10, 4, -5.5f, 1.5f, 1, 0, 0, 20, "nearest row run", "ZFRRZ"},
    {"nearest_row_run_short_length", 1, 8, 1, 0.75f, 0.0f, 1, 0, 0, 8, "nearest row run", "RF"},
    {"nearest_row_run_starts_near_end", 1, 10, 2, 8.5f, 1.0f, 1, 0, 0, 8, "nearest row run", "FZ"},
    {"nearest_row_run_guard_at_limit", 1, 9, 2, kJustBelowOne, 0.5f, 1, 0, 0, 1, "nearest row run", "R"},
    {"nearest_row_run_additive_x", 1, 9, 2, kNineBelowOne, 0.5f, 1, 0, 1, 5, "nearest row run", "RF"},
    // The whole-span test: element 0 at or right of column 0, the interior's length and the row's
    // room covering every group. Element 0 in (-1, 0) truncates to column 0 but lies outside.
    {"nearest_whole_span_first_x_in_minus_1_0", 1, 16, 4, -0.25f, 1.5f, 1, 0, 0, 16, "nearest row run", "FRRR"},
    {"nearest_whole_span_start_puts_lane_0_left", 1, 16, 4, 2.25f, 1.5f, 1, 0, -3, 8, "nearest row run", "FR"},
    {"nearest_whole_span_first_x_0", 1, 16, 4, 0.0f, 1.5f, 1, 0, 0, 16, "nearest row run", "RRRR"},
    {"nearest_whole_span_last_lane_on_last_column", 1, 16, 4, 0.75f, 1.5f, 1, 0, 0, 16, "nearest row run", "RRRF"},
    {"nearest_whole_span_last_lane_at_row_end", 1, 16, 4, 1.0f, 1.5f, 1, 0, 0, 16, "nearest row run", "RRRF"},
    // The interior's length, (W + 0.5 - x) / 4 truncated: the row ends 0 to 3 texels into the
    // group after it, the origin's fraction below, at and above 0.5. Past an origin fraction above
    // 0.5 the length counts a group whose lanes are all inside as the crossing group.
    {"nearest_length_ends_with_a_group_below_half", 1, 8, 4, 0.25f, 1.5f, 1, 0, 0, 16, "nearest row run", "RRZZ"},
    {"nearest_length_ends_with_a_group_at_half", 1, 8, 4, 0.5f, 1.5f, 1, 0, 0, 16, "nearest row run", "RRZZ"},
    {"nearest_length_ends_with_a_group_above_half", 1, 8, 4, 0.75f, 1.5f, 1, 0, 0, 16, "nearest row run", "RFZZ"},
    {"nearest_length_ends_1_into_next_below_half", 1, 9, 4, 0.25f, 1.5f, 1, 0, 0, 16, "nearest row run", "RRFZ"},
    {"nearest_length_ends_1_into_next_at_half", 1, 9, 4, 0.5f, 1.5f, 1, 0, 0, 16, "nearest row run", "RRFZ"},
    {"nearest_length_ends_1_into_next_above_half", 1, 9, 4, 0.75f, 1.5f, 1, 0, 0, 16, "nearest row run", "RRFZ"},
    {"nearest_length_ends_2_into_next_below_half", 1, 10, 4, 0.25f, 1.5f, 1, 0, 0, 16, "nearest row run", "RRFZ"},
    {"nearest_length_ends_2_into_next_at_half", 1, 10, 4, 0.5f, 1.5f, 1, 0, 0, 16, "nearest row run", "RRFZ"},
    {"nearest_length_ends_2_into_next_above_half", 1, 10, 4, 0.75f, 1.5f, 1, 0, 0, 16, "nearest row run", "RRFZ"},
    {"nearest_length_ends_3_into_next_below_half", 1, 11, 4, 0.25f, 1.5f, 1, 0, 0, 16, "nearest row run", "RRFZ"},
    {"nearest_length_ends_3_into_next_at_half", 1, 11, 4, 0.5f, 1.5f, 1, 0, 0, 16, "nearest row run", "RRFZ"},
    {"nearest_length_ends_3_into_next_above_half", 1, 11, 4, 0.75f, 1.5f, 1, 0, 0, 16, "nearest row run", "RRFZ"},
    // Past 2^23 the 0.5 decides through rounding: W + 0.5 = 8388611.5 rounds to 8388612.
    {"nearest_length_past_2_23", 1, 8388611, 1, 0.5f, 0.5f, 1, 0, 8388599, 16, "nearest row run", "RRRZ"},
    {"nearest_row_run_nan_origin", 1, 10, 2, kNaN, 0.5f, 1, 0, 0, 8, "nearest row run", "ZZ"},
    {"nearest_row_below_image", 1, 10, 4, 0.0f, 4.0f, 1, 0, 0, 5, "nearest border", "ZZ"},
    {"nearest_row_above_image", 1, 10, 4, 0.0f, -0.25f, 1, 0, 0, 5, "nearest border", "ZZ"},
    {"nearest_drift_guard_fails", 1, 10, 4, 0.99999988f, 1.5f, 1, 0, 0, 2, "nearest general", "F"},
    {"nearest_step_not_one", 1, 10, 4, 0.0f, 1.5f, 1.0000001f, 0, 0, 8, "nearest general", "FF"},
    {"nearest_sloped_contiguous_then_gather", 1, 10, 4, 0.0f, 1.0f, 1, 0.1f, 0, 12, "nearest general", "FFF"},
    {"normalised_nearest_row_scheme", 9, 10, 4, -2.5f, 0.5f, 1, 0, 0, 8, "nearest row run", "FZ"},
    {"normalised_nearest_row_outside", 9, 4, 4, 0.5f, 5.0f, 1, 0, 0, 8, "nearest border", "ZZ"},
    {"normalised_nearest_row_inside_texels", 9, 4, 4, -0.5f, 2.0f, 1, 0, 0, 8, "nearest row run", "FZ"},

    // Linear clamp to edge: zero step, general path, fixed rows.
    {"edge_zero_step", 18, 16, 8, 10.25f, 5.5f, 0, 0, 0, 8, "single sample", "OO"},
    {"edge_zero_step_x_guard_fails", 18, 16, 8, 10.25f, 5.5f, 0, 0, 4194296, 8, "fractional", nullptr},
    {"edge_zero_step_y_guard_fails", 18, 16, 8, 10.25f, 5.25f, 0, 0, 4194296, 8, "general", "GG"},
    {"edge_fractional_on_rows", 18, 16, 8, 1.0f, 3.5f, 1.5f, 0, 0, 16, "fractional", nullptr},
    {"edge_fractional_row_pair_leaves", 18, 16, 8, 1.0f, 0.25f, 1.5f, 0, 0, 16, "general", nullptr},
    {"edge_fractional_both_edges", 18, 16, 16, -3.0f, 5.5f, 0.75f, 0, 0, 32, "fractional", nullptr},
    {"edge_fractional_leftward", 18, 16, 16, 20.0f, 5.25f, -0.75f, 0, 0, 32, "fractional", nullptr},
    {"edge_sloped_fractional_x", 18, 16, 8, 1.0f, 1.5f, 1.5f, 2.0f, 0, 8, "general", nullptr},
    {"edge_huge_origin", 18, 16, 8, 3.0e9f, 2.5f, 1, 0, 0, 8, "row run", "OO"},
    {"edge_negative_start_last_zero", 18, 16, 8, 5.75f, 2.5f, 1, 0, -10, 11, "row run", nullptr},

    // Linear clamp to edge: row runs.
    {"edge_row_both_edges", 18, 16, 8, -10.25f, 2.0f, 1, 0, 0, 40, "row run", "OOFIIIFOOO"},
    {"edge_row_negative_start", 18, 16, 8, 5.5f, 2.75f, 1, 0, -40, 64, "row run", nullptr},
    {"edge_row_one_row_above", 18, 16, 8, 2.5f, -3.0f, 1, 0, 0, 8, "row run", nullptr},
    {"edge_row_one_row_below", 18, 16, 8, 2.5f, 7.75f, 1, 0, 0, 8, "row run", nullptr},
    {"edge_row_centre", 18, 16, 8, 2.5f, 3.5f, 1, 0, 0, 4, "row run", "I"},
    {"edge_row_two_rows", 18, 16, 8, 2.25f, 3.75f, 1, 0, 0, 12, "row run", nullptr},
    {"edge_slide_end_group_clamps", 18, 12, 4, 0.75f, 1.5f, 1, 0, 0, 24, "row run", "IIIOOO"},
    {"edge_slide_three_groups", 18, 16, 8, 4.75f, 3.5f, 1, 0, 0, 12, "row run", "III"},
    {"edge_slide_end_pair", 18, 16, 8, 8.75f, 3.5f, 1, 0, 0, 8, "row run", "II"},
    {"edge_slide_back_kept_group", 18, 12, 4, 10.75f, 1.25f, -1, 0, 0, 16, "row run", "IIIO"},
    {"edge_slide_back_odd", 18, 12, 4, 6.75f, 1.25f, -1, 0, 0, 8, "row run", "IF"},
    {"edge_slide_back_crossing", 18, 16, 8, 7.25f, 3.5f, -1, 0, 0, 8, "row run", "IF"},
    {"edge_slide_back_three", 18, 16, 8, 11.25f, 3.5f, -1, 0, 0, 12, "row run", "III"},
    {"edge_row_origin_weights", 18, 2048, 4, 0.7f, 3.5f, 1, 0, 1000, 4, "row run", "I"},
    {"edge_row_step_two_last_texel", 18, 16, 8, 9.5f, 7.5f, 2, 0, 0, 4, "row run", "I"},
    {"edge_row_step_two_blend", 18, 16, 8, 0.75f, 2.25f, 2, 0, 0, 16, "row run", nullptr},
    {"edge_row_step_minus_two", 18, 16, 8, 15.25f, 2.25f, -2, 0, 0, 16, "row run", nullptr},
    {"edge_row_step_minus_two_centre", 18, 16, 8, 15.5f, 2.5f, -2, 0, 0, 16, "row run", nullptr},
    {"edge_row_step_three_both_edges", 18, 10, 4, -12.25f, 1.75f, 3, 0, 0, 16, "row run", nullptr},
    {"edge_row_step_minus_five", 18, 10, 4, 30.5f, 1.75f, -5, 0, 0, 16, "row run", nullptr},
    {"edge_row_step_minus_one_centre", 18, 16, 8, 20.5f, 2.5f, -1, 0, 0, 16, "row run", nullptr},
    {"edge_row_wholly_left", 18, 16, 8, -100.25f, 2.5f, 1, 0, 0, 16, "row run", "OOOO"},
    // The row run planned in one test: each side of each bound, with and without the blended
    // neighbour, so that a crossing group is there or not at each edge.
    {"edge_row_plan_first_column_minus_1", 18, 16, 8, -0.5f, 2.5f, 1, 0, 0, 8, "row run", "FI"},
    {"edge_row_plan_first_column_0_blended", 18, 16, 8, 0.75f, 2.5f, 1, 0, 0, 8, "row run", "II"},
    {"edge_row_plan_last_column_w_minus_1", 18, 16, 8, 8.5f, 2.5f, 1, 0, 0, 8, "row run", "II"},
    {"edge_row_plan_last_column_w", 18, 16, 8, 9.5f, 2.5f, 1, 0, 0, 8, "row run", "IF"},
    {"edge_row_plan_blended_last_column_w_minus_2", 18, 16, 8, 7.75f, 2.5f, 1, 0, 0, 8, "row run", "II"},
    {"edge_row_plan_blended_last_column_w_minus_1", 18, 16, 8, 8.75f, 2.5f, 1, 0, 0, 8, "row run", "II"},
    {"edge_row_plan_leftward_first_column_w_minus_1", 18, 16, 8, 15.5f, 2.5f, -1, 0, 0, 8, "row run", "II"},
    {"edge_row_plan_leftward_first_column_w", 18, 16, 8, 16.5f, 2.5f, -1, 0, 0, 8, "row run", "FI"},
    {"edge_row_plan_leftward_blended_first_column_w_minus_2", 18, 16, 8, 14.75f, 2.5f, -1, 0, 0, 8, "row run", "II"},
    {"edge_row_plan_leftward_blended_first_column_w_minus_1", 18, 16, 8, 15.75f, 2.5f, -1, 0, 0, 8, "row run", "FI"},
    {"edge_row_plan_leftward_last_column_0", 18, 16, 8, 7.5f, 2.5f, -1, 0, 0, 8, "row run", "II"},
    {"edge_row_plan_leftward_last_column_minus_1", 18, 16, 8, 6.5f, 2.5f, -1, 0, 0, 8, "row run", "IF"},

    // Linear clamp to edge: sloped steps.
    {"edge_sloped_both_centres", 18, 16, 16, -9.5f, -9.5f, 1, 1, 0, 40, "diagonal", "FFFIIIFFFF"},
    {"edge_sloped_blended", 18, 16, 16, -9.25f, -9.25f, 1, 1, 0, 40, "diagonal", "FFFIIIFFFF"},
    {"edge_sloped_case0", 18, 16, 16, -2.0f, -6.0f, 1, 2, 0, 16, "diagonal", "FIFF"},
    {"edge_sloped_case1", 18, 16, 16, 20.0f, 0.5f, -1, 1, 0, 12, "diagonal", "FFI"},
    {"edge_sloped_case2", 18, 16, 16, 3.5f, 17.0f, 0, -1, 0, 8, "diagonal", "FI"},
    {"edge_sloped_case3", 18, 16, 16, 5.5f, 12.5f, -1, -1, 0, 16, "diagonal", "IFFF"},
    {"edge_sloped_last_column", 18, 16, 16, 15.5f, 0.5f, 0, 1, 0, 4, "diagonal", "I"},
    {"edge_sloped_step_beyond_image", 18, 16, 16, 0.5f, 0.5f, 40, 1, 0, 8, "diagonal", "FF"},
    {"edge_sloped_padding_decides", 18, 16, 16, 13.5f, 0.5f, 1, 1, 0, 3, "diagonal", "F"},
    {"edge_sloped_minus_zero_dx", 18, 16, 16, 3.5f, 0.5f, -0.0f, 3, 0, 8, "diagonal", nullptr},

    // Linear clamp to border: whole-span test, zero step, general path, fixed rows.
    {"border_wholly_left", 17, 16, 8, -10.0f, 0.5f, 0.5f, 0, 0, 8, "whole span outside", "ZZ"},
    {"border_last_sample_at_minus_half", 17, 16, 8, -4.0f, 0.5f, 0.5f, 0, 0, 8, "whole span outside", "ZZ"},
    {"border_last_sample_just_inside", 17, 16, 8, -3.99f, 0.5f, 0.5f, 0, 0, 8, "fractional", "ZF"},
    {"border_row_below_image", 17, 16, 8, 3.0f, 8.5f, 1.25f, 0, 0, 8, "whole span outside", "ZZ"},
    {"border_wholly_left_whole_step", 17, 16, 8, -10.0f, 2.5f, 1, 0, 0, 9, "whole span outside", "ZZZ"},
    {"border_zero_step_centre", 17, 16, 8, 2.5f, 1.5f, 0, 0, 0, 8, "single sample", "OO"},
    {"border_zero_step_fades", 17, 16, 8, -0.25f, 0.5f, 0, 0, 0, 8, "single sample", "OO"},
    {"border_zero_step_inside_blend", 17, 16, 8, 3.3f, 2.7f, 0, 0, 0, 4, "single sample", "O"},
    {"border_zero_step_guard_fails", 17, 16, 8, 3.5f, 2.5f, 0, 0, 8388608, 4, "general", "G"},
    {"border_general", 17, 16, 8, -2.0f, -3.0f, 0.3f, 0.7f, 0, 40, "general", nullptr},
    {"border_general_beside_image", 17, 16, 8, -20.0f, 1.0f, 0.5f, 0.25f, 0, 64, "general", nullptr},
    {"border_general_stride_two", 17, 16, 8, 3.25f, 2.25f, 2, 0.001f, 0, 4, "general", "G"},
    {"border_fixed_rows", 17, 16, 4, -3.0f, 2.5f, 0.5f, 0, 0, 64, "fractional", "ZFGGGGGGGFZZZZZZ"},
    {"border_fixed_rows_leftward", 17, 16, 4, 20.0f, 2.5f, -0.5f, 0, 0, 64, "fractional", "ZZFGGGGGGGFZZZZZ"},
    {"border_fixed_rows_two", 17, 16, 4, -3.0f, 2.75f, 0.5f, 0, 0, 64, "fractional", nullptr},
    {"border_fixed_row_pair_leaves", 17, 16, 4, 1.0f, 0.25f, 0.5f, 0, 0, 16, "general", nullptr},

    // Linear clamp to border: row runs with border rows.
    {"border_row_both_edges", 17, 16, 8, -10.0f, 5.5f, 1, 0, 0, 40, "row run", "ZZFIIIFZZZ"},
    {"border_row_both_edges_blend", 17, 16, 8, -10.25f, 2.5f, 1, 0, 0, 32, "row run", "ZZFIIIFZ"},
    {"border_row_mirror", 17, 16, 8, 25.75f, 2.5f, -1, 0, 0, 32, "row run", "ZZFIIIFZ"},
    {"border_row_top_outside", 17, 16, 8, 4.75f, 0.25f, 1, 0, 0, 16, "row run", "IIIZ"},
    {"border_row_top_outside_back", 17, 16, 8, 11.25f, 0.25f, -1, 0, 0, 16, "row run", "IIIZ"},
    {"border_row_bottom_outside", 17, 16, 8, 4.75f, 7.75f, 1, 0, 0, 16, "row run", "IIFZ"},
    {"border_row_bottom_outside_back", 17, 16, 8, 11.25f, 7.75f, -1, 0, 0, 16, "row run", nullptr},
    {"border_slide_end_group_border", 17, 16, 8, 4.75f, 3.5f, 1, 0, 0, 12, "row run", "III"},
    {"border_slide_back_end_group", 17, 16, 8, 11.25f, 3.5f, -1, 0, 0, 12, "row run", "III"},
    {"border_row_centre_alpha_one", 17, 16, 8, 2.5f, 3.5f, 1, 0, 0, 8, "row run", nullptr},
    {"border_row_step_three", 17, 16, 8, -20.25f, 3.25f, 3, 0, 0, 16, "row run", nullptr},
    {"border_row_step_minus_two", 17, 16, 8, 20.25f, 3.25f, -2, 0, 0, 16, "row run", nullptr},
    {"border_row_one_texel_wide", 17, 1, 4, -3.25f, 1.5f, 1, 0, 0, 12, "row run", nullptr},

    // Linear clamp to border: sloped steps.
    {"border_sloped_from_above", 17, 16, 16, 2.5f, -20.0f, 0, 1, 0, 32, "diagonal", "ZZZZZFII"},
    {"border_sloped_leaving_below", 17, 16, 16, 2.5f, 10.5f, 0, 1, 0, 16, "diagonal", "IFFF"},
    {"border_sloped_column_pair_edge", 17, 16, 16, 0.25f, 0.5f, 0, 1, 0, 8, "diagonal", "FF"},
    {"border_sloped_from_right", 17, 16, 16, 20.5f, 0.5f, -1, 1, 0, 16, "diagonal", "ZFII"},
    {"border_sloped_leaving_left", 17, 16, 16, 10.5f, 0.5f, -1, 1, 0, 32, "diagonal", "IIFZZZZZ"},
    {"border_sloped_row_blend", 17, 16, 16, 17.5f, 3.0f, -2, 1, 0, 16, "diagonal", "FIFZ"},
    {"border_sloped_from_below", 17, 16, 16, 3.5f, 27.5f, 0, -1, 0, 16, "diagonal", "ZZZI"},
    {"border_sloped_from_below_right", 17, 16, 16, 30.5f, 30.5f, -1, -1, 0, 16, "diagonal", "ZZZF"},
    {"border_sloped_step_beyond_image", 17, 16, 16, 0.5f, 0.5f, 40, 1, 0, 8, "diagonal", "FF"},
    {"border_sloped_diagonal_centres", 17, 8, 8, 0.5f, 0.5f, 1, 1, 0, 12, "diagonal", "IIZ"},
    {"border_sloped_diagonal_blend", 17, 8, 8, 0.5f, 0.75f, 1, 1, 0, 12, "diagonal", "IFZ"},
    {"border_sloped_vertical_rows", 17, 8, 8, 2.5f, -7.25f, 0, 1, 0, 24, "diagonal", "ZFIFFF"},

    // Members without fast paths.
    {"walk_normalised_linear_edge", 26, 16, 8, 0.1f, 0.2f, 0.01f, 0.02f, -3, 13, "sampling loop", "FFFF"},
    {"walk_normalised_border_outside", 25, 16, 8, 2.0f, 0.2f, 0.01f, 0.0f, 0, 5, "sampling loop", "FF"},
    {"walk_nearest_none_zero_step", 0, 16, 8, 3.5f, 2.5f, 0, 0, 0, 6, "sampling loop", "FF"},
    {"walk_index_rounding", 2, 16, 8, 0.0f, 0.5f, 1.0f, 0, 16777214, 8, "sampling loop", "FF"},
    {"walk_index_wraps", 10, 16, 8, 0.3f, 0.5f, 1.0f, 0.0f, 2147483647, 4, "sampling loop", "F"},
};

using u16test::PrintTo;

class PlanesPaths : public ::testing::TestWithParam<SpanCase> {};

TEST_P(PlanesPaths, MatchReferenceInEveryCopyAndGuard) {
    const SpanCase& k = GetParam();
    Request q;
    q.origin[0] = k.ox, q.origin[1] = k.oy, q.origin[2] = kNaN, q.origin[3] = 1e30f;
    q.step[0] = k.dx, q.step[1] = k.dy, q.step[2] = -kInf, q.step[3] = kNaN;
    q.start = k.start;
    q.count = k.count;
    for (Guard guard : {Guard::After, Guard::Before}) {
        u16test::Image img(u16test::Shape{k.width, k.height, 1, guard == Guard::After ? 0 : 10}, guard, 2);
        img.fill_random(0xC0FFEEu + k.width);
        for (int profile = 0; profile < u16test::kJunkProfiles; profile += 2) {
            const ImageDescriptor* d = img.descriptor(profile);
            const ref::SpanImage si = span_image(img);
            const ref::SpanResult want = ref::span_planes(k.sampler, si, q.model());
            EXPECT_STREQ(ref::span_path_name(want.path), k.path) << k.name;
            if (k.roles) {
                EXPECT_EQ(span::role_letters(want, 'O'), k.roles) << k.name;
            }
            for (const Copy& c : u16test::runnable_copies())
                compare(c, k.sampler, d, si, q, std::string(k.name) + (guard == Guard::After ? " after" : " before"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlanesPaths, ::testing::ValuesIn(kSpanCases), u16test::case_name<SpanCase>);

// ---------------------------------------------------------------------------------------------
// Seeded random spans for every member: steps and origins drawn to reach every path (whole and
// fractional steps, texel centres, both directions, edges crossed or not), small and negative
// starts, counts that are not multiples of four; every copy equals the model.
float random_coord(u16test::Rng& rng, int32_t extent) {
    static const float fractions[] = {0.5f, 0.25f, 0.75f, 0.0f, 0.7f, 0.125f};
    const float whole = float(rng.range(-extent - 6, 2 * extent + 6));
    if (rng.chance(70)) return whole + fractions[rng.range(0, 5)];
    return whole + float(rng.range(0, 1 << 20)) / float(1 << 20);
}

float random_step(u16test::Rng& rng) {
    static const float steps[] = {1, -1, 2, -2, 3, -3, 5, 0, -0.0f, 0.5f, -0.75f, 1.5f, 0.3f, 1.0000001f};
    return steps[rng.range(0, 13)];
}

TEST(PlanesRandom, EveryMemberEveryCopyEqualsReference) {
    u16test::Rng rng(20261227);
    int failures = 0;
    for (int round = 0; round < 60 && failures < 10; ++round) {
        const int32_t w = rng.range(1, 24), h = rng.range(1, 12);
        const Guard guard = rng.chance(50) ? Guard::After : Guard::Before;
        u16test::Image img(u16test::Shape{w, h, 1, rng.range(0, 2) * 6}, guard, 2);
        img.fill_random(rng.next());
        const ImageDescriptor* d = img.descriptor(rng.range(0, u16test::kJunkProfiles - 1));
        const ref::SpanImage si = span_image(img);
        for (unsigned s : kSamplers) {
            for (int t = 0; t < 12; ++t) {
                Request q;
                q.origin[0] = random_coord(rng, w);
                q.origin[1] = rng.chance(30) ? float(rng.range(0, h - 1)) + 0.5f : random_coord(rng, h);
                q.step[0] = random_step(rng);
                q.step[1] = rng.chance(55) ? 0.0f : random_step(rng);
                q = span::for_setting(s, q, w, h);
                q.origin[2] = float(rng.range(-5, 5)), q.origin[3] = kNaN;
                q.step[2] = float(rng.range(-5, 5)), q.step[3] = kInf;
                q.start = rng.range(-30, 30);
                q.count = static_cast<uint64_t>(rng.range(1, 45));
                if ((s & 7u) == 0) {
                    // Address mode none: every element, padding included, inside the image.
                    const float n = float(4 * ((q.count + 3) / 4) - 1);
                    q.start = 0;
                    // Texel centres 0.5 .. extent - 0.5 with room for rounding.
                    auto inside = [&](int32_t n32) { return 0.5f + float(rng.range(0, 99)) / 100.0f * float(n32 - 1) * 0.9f; };
                    q.origin[0] = inside(w), q.origin[1] = inside(h);
                    q.step[0] = (float(w) - 0.75f - q.origin[0]) / n * float(rng.range(0, 100)) / 100.0f;
                    q.step[1] = (float(h) - 0.75f - q.origin[1]) / n * float(rng.range(0, 100)) / 100.0f;
                    if (q.step[0] < 0) q.step[0] = 0;
                    if (q.step[1] < 0) q.step[1] = 0;
                    q = span::for_setting(s, q, w, h);
                }
                for (const Copy& c : u16test::runnable_copies())
                    failures += compare(c, s, d, si, q, "random") != 0;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// A count of 0 touches nothing: the descriptor, the constants, the image and all four arrays are
// unmapped, and every member returns 0.
TEST(PlanesFrame, CountZeroTouchesNothing) {
    const std::size_t ps = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* m = mmap(nullptr, ps, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(m, MAP_FAILED);
    const auto* d = static_cast<const ImageDescriptor*>(m);
    float* p = static_cast<float*>(m);
    for (const Copy& c : u16test::runnable_copies())
        for (unsigned s : kSamplers) {
            GuardedBuffer ret(sizeof(int));
            for (float dx : {0.0f, 1.0f, 0.5f}) {
                const u16test::ChildOutcome o = u16test::in_child([&] {
                    *ret.as<int>() = span::planes_fn(c, s)(d, _mm_setr_ps(2.5f, 1.5f, 0, 0), _mm_setr_ps(dx, 0, 0, 0), 0, 0,
                                                   p, p, p, p);
                });
                EXPECT_TRUE(o.clean()) << c.isa << " sampler " << s << " dx " << dx << ": " << o.describe();
                EXPECT_EQ(*ret.as<int>(), 0) << c.isa << " sampler " << s;
            }
        }
    munmap(m, ps);
}

// Counts 1 to 9 write exactly the groups they cover (the arrays end on a guard page and the bytes
// before them are watched), also on the fills and the zero-step splat.
TEST(PlanesFrame, WritesWholeGroupsOnly) {
    u16test::Image img(u16test::Shape{10, 4}, Guard::After, 2);
    const ImageDescriptor* d = img.descriptor(1);
    const ref::SpanImage si = span_image(img);
    const float steps[][2] = {{1, 0}, {0, 0}, {0.5f, 0}, {1, 1}, {0.3f, 0.1f}};
    const float origins[][2] = {{2.5f, 1.5f}, {-50.0f, 1.5f}, {2.5f, 40.0f}};
    for (const Copy& c : u16test::runnable_copies())
        for (unsigned s : kSamplers)
            for (const auto& st : steps)
                for (const auto& o : origins)
                    for (uint64_t count = 1; count <= 9; ++count) {
                        Request q;
                        q.origin[0] = o[0], q.origin[1] = o[1], q.step[0] = st[0], q.step[1] = st[1];
                        q.count = count;
                        // Address mode none keeps every element inside: the zero step at the
                        // first origin only.
                        if ((s & 7u) == 0 && (&o != &origins[0] || st[0] != 0 || st[1] != 0)) continue;
                        compare(c, s, d, si, span::for_setting(s, q, 10, 4), "whole groups");
                    }
}

// ---------------------------------------------------------------------------------------------
// Mend: the whole-span test of linear clamp to border looks at x and y only. Junk in lanes 2 and
// 3 of the origin, the step and the size (here origin lane 2 = 5.0 with size lane 2 = 1.0, which
// a four-lane test would take for a span outside the image) changes nothing.
TEST(PlanesMends, BorderOutsideTestIgnoresLanesTwoAndThree) {
    u16test::Image img(u16test::Shape{16, 8}, Guard::After, 2);
    alignas(16) ImageDescriptor d = *img.descriptor(0);
    d.size[2] = 1.0f;
    d.size[3] = -1.0f;
    ref::SpanImage si = span_image(img);
    const float lanes23[][2] = {{5.0f, 0.0f}, {-7.0f, 3.0f}, {kNaN, kInf}, {1e30f, -1e30f}};
    for (const Copy& c : u16test::runnable_copies())
        for (const auto& l : lanes23) {
            Request q;
            q.origin[0] = 3.5f, q.origin[1] = 2.5f, q.origin[2] = l[0], q.origin[3] = l[1];
            q.step[0] = 1.0f, q.step[1] = 0.0f, q.step[2] = 0.0f, q.step[3] = l[0];
            q.count = 4;
            const ref::SpanResult want = ref::span_planes(17, si, q.model());
            EXPECT_EQ(want.path, ref::SpanPath::RowRun);
            EXPECT_NE(want.pixels[0][3], 0u);  // alpha 1.0: the span lies inside
            compare(c, 17, &d, si, q, "lanes 2 and 3");
        }
}

// Mend: the nearest row interior is bounded by the texels left in the row, counted in integers.
// On a row wider than the float coordinate can count exactly, the float run length would read
// texel W; the interior stops at the row's end and the span ends on the general path.
TEST(PlanesMends, NearestRowInteriorStopsAtTheRowEnd) {
    u16test::Image img(u16test::Shape{8388613, 1}, Guard::After, 2);
    const ImageDescriptor* d = img.descriptor(0);
    const ref::SpanImage si = span_image(img);
    Request q;
    q.origin[0] = 0.5f, q.origin[1] = 0.5f, q.step[0] = 1.0f;
    q.start = 8388609;
    q.count = 4;
    const ref::SpanResult want = ref::span_planes(1, si, q.model());
    EXPECT_EQ(want.path, ref::SpanPath::NearestRowRun);
    EXPECT_EQ(want.roles[0], SpanRole::FourLane);
    for (const Copy& c : u16test::runnable_copies()) compare_in_child(c, 1, d, si, q, "row end");
}

// Mend: whole steps whose 32-bit column or row arithmetic would wrap take the general path; a
// step of 2^30 texels would otherwise address gigabytes before the image.
TEST(PlanesMends, WholeStepsThatWouldWrapTakeTheGeneralPath) {
    const float big = 1073741824.0f;
    const float steps[][2] = {{big, 1}, {big, 0}, {-big, 0}, {1, big}, {-big, -big}, {big, -1}};
    for (Guard guard : {Guard::After, Guard::Before}) {
        u16test::Image img(u16test::Shape{16, 16}, guard, 2);
        const ImageDescriptor* d = img.descriptor(2);
        const ref::SpanImage si = span_image(img);
        for (unsigned s : {17u, 18u})
            for (const auto& st : steps)
                for (int32_t start : {0, 3, -2}) {
                    Request q;
                    q.origin[0] = 0.5f, q.origin[1] = 0.5f, q.step[0] = st[0], q.step[1] = st[1];
                    q.start = start;
                    q.count = 4;
                    const ref::SpanResult want = ref::span_planes(s, si, q.model());
                    if (want.path == ref::SpanPath::Outside) continue;
                    // From element 0 on, a step of 2^30 leaves the 32-bit range by element 2.
                    if (start >= 0) {
                        EXPECT_EQ(want.path, ref::SpanPath::General) << s << " " << describe(q);
                    }
                    for (const Copy& c : u16test::runnable_copies()) compare_in_child(c, s, d, si, q, "gate");
                }
    }
}

// Mend: on the fractional path a NaN coordinate counts as touching the edge, so it goes through
// the four-lane read and never reaches the interior's addressing.
TEST(PlanesMends, FractionalPathTestsAreNanSafe) {
    for (Guard guard : {Guard::After, Guard::Before}) {
        u16test::Image img(u16test::Shape{16, 4}, guard, 2);
        const ImageDescriptor* d = img.descriptor(3);
        const ref::SpanImage si = span_image(img);
        const float xs[][2] = {{3.25f, kNaN}, {3.25f, kInf}, {3.25f, -kInf}, {kNaN, 0.5f}, {3.25f, 1e38f}};
        for (unsigned s : {17u, 18u})
            for (const auto& x : xs) {
                Request q;
                q.origin[0] = x[0], q.origin[1] = 1.5f, q.step[0] = x[1], q.step[1] = 0.0f;
                q.count = 12;
                for (const Copy& c : u16test::runnable_copies()) compare_in_child(c, s, d, si, q, "not finite");
            }
    }
}

// ---------------------------------------------------------------------------------------------
// Path choice with exactly one breaking element: the edge of the image falls just before lane k
// of a group (k = 0 .. 3), so the group holds one more or one fewer element inside. The image is
// one row (or one column, for the sloped steps) whose first and last bytes touch guard pages, so
// an interior that takes a group it should not reads past the image and faults.
TEST(PlanesPathChoice, OneElementAcrossTheEdgeAtEveryLane) {
    const int32_t n = 13;
    struct Kind {
        unsigned s;
        bool alongY;  // the line runs down a one-texel column: the sloped steps
        float step, fraction;
    };
    const Kind kinds[] = {{1, false, 1, 0.0f},    {1, false, 1, 0.5f},     {18, false, 1, 0.75f},
                          {18, false, 1, 0.5f},   {18, false, -1, 0.25f},  {18, false, 2, 0.5f},
                          {18, false, -3, 0.75f}, {18, false, 0.75f, 0.0f}, {18, false, -0.5f, 0.0f},
                          {17, false, 1, 0.75f},  {17, false, 1, 0.5f},    {17, false, -1, 0.25f},
                          {17, false, 2, 0.25f},  {17, false, 0.75f, 0.0f}, {17, false, -0.5f, 0.0f},
                          {18, true, 1, 0.5f},    {18, true, -1, 0.75f},   {18, true, 2, 0.25f},
                          {17, true, 1, 0.5f},    {17, true, -1, 0.75f},   {17, true, 3, 0.25f}};
    for (Guard guard : {Guard::After, Guard::Before})
        for (bool alongY : {false, true}) {
            u16test::Image img(alongY ? u16test::Shape{1, n} : u16test::Shape{n, 1}, guard, 2);
            const ImageDescriptor* d = img.descriptor(4);
            const ref::SpanImage si = span_image(img);
            for (const Kind& k : kinds) {
                if (k.alongY != alongY) continue;
                for (int32_t lane = 0; lane < 4; ++lane)
                    for (int32_t edge : {0, n})
                        for (const Copy& c : u16test::runnable_copies()) {
                            Request q;
                            // Element `lane` of group 1 lands on the edge.
                            const float at = float(edge) - k.step * float(4 + lane) + k.fraction;
                            q.origin[0] = alongY ? 0.5f : at;
                            q.origin[1] = alongY ? at : 0.5f;
                            q.step[alongY ? 1 : 0] = k.step;
                            q.count = 16;
                            compare_in_child(c, k.s, d, si, q, "one across");
                        }
            }
        }
}

// ---------------------------------------------------------------------------------------------
// The row interiors read four texels at a time as 16-byte loads that end exactly at the run's
// last byte. Every run below is the row's first or last four texels, on the image's first or last
// row, so its first or last byte touches a guard page: a load one byte wider faults. The model's
// group roles pin that the end groups are interior (or row-run) groups, read by those loads.
TEST(PlanesRowEnds, RunLoadsEndAtTheImagesLastByte) {
    struct Run {
        unsigned s;
        float x0, fraction;  // x of element 0 is x0 + fraction
        float step;
        const char* form;
    };
    for (int32_t w : {8, 12}) {
        const float W = float(w);
        const Run runs[] = {
            {1, 0.0f, 0.25f, 1, "nearest row run"},     {18, 0.0f, 0.5f, 1, "centres right"},
            {18, W, -0.5f, -1, "centres left"},          {18, 0.0f, 0.75f, 1, "sliding right"},
            {18, W, -0.25f, -1, "sliding left"},         {17, 0.0f, 0.75f, 1, "border sliding right"},
            {17, W, -0.25f, -1, "border sliding left"},
        };
        for (Guard guard : {Guard::After, Guard::Before}) {
            u16test::Image img(u16test::Shape{w, 2}, guard, 2);
            const ImageDescriptor* d = img.descriptor(4);
            const ref::SpanImage si = span_image(img);
            for (const Run& r : runs)
                for (float y0 : {0.5f, 1.5f, 1.25f})
                    for (const Copy& c : u16test::runnable_copies()) {
                        Request q;
                        q.origin[0] = r.x0 + r.fraction;
                        q.origin[1] = y0;
                        q.step[0] = r.step;
                        q.count = uint64_t(w);
                        const ref::SpanResult want = ref::span_planes(r.s, si, q.model());
                        const ref::SpanRole end = want.roles.back();
                        EXPECT_TRUE(end == ref::SpanRole::Interior || end == ref::SpanRole::RowRun)
                            << r.form << " w " << w << ": the last group is " << ref::span_role_name(end);
                        compare_in_child(c, r.s, d, si, q, std::string(r.form) + " w " + std::to_string(w));
                    }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Row offsets beyond 2^31: a pitch just below 4 GiB, two rows, only the last row mapped. Every
// member reads row 1 along a row (row paths, interiors, crossings and the general path).
TEST(PlanesAddresses, RowOffsetsBeyondTwoToTheThirtyOne) {
    const int32_t w = 40;
    u16test::SparseImage img((int64_t{1} << 32) - 64, 0, w, 2, 1);
    if (!img.ok()) GTEST_SKIP() << "cannot reserve address space";
    img.open_row(1, 0, 0x5eed);
    const ref::SpanImage image{img.data(), img.row_pitch(), w, 2};
    struct Probe {
        float ox, dx;
    };
    const Probe probes[] = {{-3.5f, 1}, {2.5f, 1}, {2.25f, 1}, {-3.25f, 2}, {30.75f, -1}, {30.5f, -1},
                            {40.25f, -2}, {1.75f, 3}, {-2.0f, 0.75f}, {2.25f, 0}, {-5.5f, 1}};
    for (const Copy& c : u16test::runnable_copies())
        for (unsigned s : kSamplers)
            for (const Probe& p : probes) {
                Request q;
                q.origin[0] = p.ox, q.origin[1] = 1.5f, q.step[0] = p.dx, q.step[1] = 0.0f;
                // Address mode none: the caller keeps every element inside the image.
                if ((s & 7u) == 0) q.origin[0] = 0.5f + (p.ox - std::floor(p.ox)), q.step[0] = 0.75f;
                q.count = 40;
                compare_in_child(c, s, img.desc(), image, span::for_setting(s, q, w, 2), "far row");
            }
}

// ---------------------------------------------------------------------------------------------
// Plain and planes twins: element n of the plain read is (R[n], G[n], B[n], A[n]) of the planes
// read wherever the two take the same arithmetic, and the stated differences stay.
std::vector<ref::Lanes> elements(Layout l, const Copy& c, unsigned s, const ImageDescriptor* d, const Request& q) {
    return span::run({l, c, s, d, q}).elements;
}

TEST(PlanesAndPlain, TwinsAgreeWhereTheirArithmeticIsTheSame) {
    u16test::Rng rng(77);
    int compared = 0, differing = 0;
    for (int round = 0; round < 30; ++round) {
        const int32_t w = rng.range(1, 20), h = rng.range(1, 10);
        u16test::Image img(u16test::Shape{w, h}, rng.chance(50) ? Guard::After : Guard::Before, 2);
        img.fill_random(rng.next());
        const ImageDescriptor* d = img.descriptor(rng.range(0, 4));
        const ref::SpanImage si = span_image(img);
        for (unsigned s : kSamplers) {
            if ((s & 7u) == 0) continue;  // address mode none: the random samples leave its limits
            for (int t = 0; t < 10; ++t) {
                Request q;
                q.origin[0] = random_coord(rng, w), q.origin[1] = random_coord(rng, h);
                q.step[0] = random_step(rng), q.step[1] = rng.chance(60) ? 0.0f : random_step(rng);
                q = span::for_setting(s, q, w, h);
                q.start = rng.range(-20, 20);
                q.count = static_cast<uint64_t>(rng.range(1, 40));
                const ref::SpanResult plain = ref::span_read(s, si, q.model());
                const ref::SpanResult planes = ref::span_planes(s, si, q.model());
                for (const Copy& c : u16test::runnable_copies()) {
                    const auto a = elements(Layout::Plain, c, s, d, q), b = elements(Layout::Planes, c, s, d, q);
                    for (uint64_t g = 0; g < plain.roles.size(); ++g) {
                        bool same = plain.roles[g] == planes.roles[g];
                        for (int k = 0; k < 4; ++k) same &= plain.pixels[4 * g + k] == planes.pixels[4 * g + k];
                        if (!same) {
                            ++differing;
                            continue;
                        }
                        ++compared;
                        for (int k = 0; k < 4; ++k)
                            EXPECT_EQ(a[4 * g + k], b[4 * g + k]) << c.isa << " " << s << " " << describe(q) << " element " << 4 * g + k;
                    }
                }
            }
        }
    }
    EXPECT_GT(compared, 0);
    EXPECT_GT(differing, 0) << "no stated difference was reached";
}

// Stated difference: the sliding row loops of steps +1 and -1 also write the group one past
// the interior, with the origin's weights; the plain twin leaves it to the four-lane read, whose
// weights come from each element's rounded coordinate.
TEST(PlanesAndPlain, SlidingLoopWritesTheGroupPastTheInterior) {
    u16test::Image img(u16test::Shape{1012, 2}, Guard::After, 2);
    const ImageDescriptor* d = img.descriptor(0);
    const ref::SpanImage si = span_image(img);
    for (unsigned s : {17u, 18u}) {
        Request q;
        q.origin[0] = 0.7f, q.origin[1] = 0.5f, q.step[0] = 1.0f;
        q.start = 1000;
        q.count = 12;
        const ref::SpanResult plain = ref::span_read(s, si, q.model());
        const ref::SpanResult planes = ref::span_planes(s, si, q.model());
        ASSERT_EQ(planes.roles.size(), 3u);
        EXPECT_EQ(planes.roles[2], SpanRole::Interior) << s;
        EXPECT_EQ(plain.roles[2], SpanRole::FourLane) << s;
        for (const Copy& c : u16test::runnable_copies()) {
            const auto a = elements(Layout::Plain, c, s, d, q), b = elements(Layout::Planes, c, s, d, q);
            bool differ = false;
            for (int k = 8; k < 12; ++k) differ |= a[k] != b[k];
            EXPECT_TRUE(differ) << c.isa << " " << s;
            for (int k = 0; k < 12; ++k) {
                EXPECT_EQ(a[k], plain.pixels[k]) << c.isa << " plain " << k;
                EXPECT_EQ(b[k], planes.pixels[k]) << c.isa << " planes " << k;
            }
        }
    }
}

// Stated difference: the plain nearest row run forms dx x i + x0 per element, where the planes
// twin adds 4.0 per group; with the origin's fraction just below 1, pixel 7 is texel 8 in the
// plain twin and beyond the row in the planes twin.
TEST(PlanesAndPlain, NearestRowRunCoordinatesDiffer) {
    u16test::Image img(u16test::Shape{9, 2}, Guard::After, 2);
    const ImageDescriptor* d = img.descriptor(0);
    Request q;
    q.origin[0] = kNineBelowOne, q.origin[1] = 0.5f, q.step[0] = 1.0f;
    q.start = 1;
    q.count = 5;
    for (const Copy& c : u16test::runnable_copies()) {
        const auto a = elements(Layout::Plain, c, 1, d, q), b = elements(Layout::Planes, c, 1, d, q);
        EXPECT_EQ(b[7], (ref::Lanes{0, 0, 0, 0})) << c.isa;
        EXPECT_NE(a[7][3], 0u) << c.isa;  // alpha 1.0: a texel
        for (int k = 0; k < 7; ++k) EXPECT_EQ(a[k], b[k]) << c.isa << " " << k;
    }
}

}  // namespace
