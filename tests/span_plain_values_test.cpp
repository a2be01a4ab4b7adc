// Span reads into whole pixels (plain block 513) against values worked out case by case: each
// case names the role of every group (zeros, the four-lane read at the elements' own
// coordinates, the one-pixel read at the run's first element, the single sample, the whole-texel
// interior with the origin's weights, the nearest row run stepped from its first texel), and the
// pixels follow from small formulas of those roles, not from the span reference. The cases are
// chosen so that neighbouring roles differ in the last bit, and a few anchor values are pinned as
// bit patterns.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "span_cases.h"

namespace {

using u16test::Copy;
using u16test::Guard;
using u16test::Image;
using u16test::Shape;
using u16test::span::add;
using u16test::span::gather;
using u16test::span::HandImage;
using u16test::span::kInf;
using u16test::span::kNaN;
using u16test::span::kScale;
using u16test::span::lerp;
using u16test::span::mul;
using u16test::span::one_pixel;
using u16test::span::Px;
using u16test::span::sub;
using u16test::span::to_index;
using unorm16_rgbx::ImageDescriptor;
namespace span = u16test::span;

uint32_t bits_of(float f) { return u16test::bits(f); }

// The clamp-to-border single sample: all four indices inside, as the one-pixel read; otherwise
// texel by texel, scaled first, zero outside.
Px border_single(const HandImage& m, float x, float y) {
    const span::Axis ax = span::border_axis(x), ay = span::border_axis(y);
    const bool all = m.inside(ax.i0, ay.i0) && m.inside(ax.i1, ay.i1);
    auto row = [&](int32_t j) {
        if (all && ax.i0 != ax.i1) return m.raw_pair(ax.i0, j, ax.w);
        const Px l = m.scaled(ax.i0, j);
        return ax.i0 == ax.i1 ? l : lerp(l, m.scaled(ax.i1, j), ax.w);
    };
    return ay.i0 == ay.i1 ? row(ay.i0) : lerp(row(ay.i0), row(ay.i1), ay.w);
}

// ---- cases ----
// Group roles, one letter per group:
//   Z zeros; F the four-lane read at the elements' own coordinates (gather form); P the
//   one-pixel read at the first element of its run; S the single sample at the origin; I the
//   whole-texel interior with the origin's weights; R the nearest row run, each element the
//   texel after its neighbour's from the run's first texel; N nearest at the element's own x;
//   E nearest clamp to edge at the element's index carried as a float (+4.0 per group).
struct Case {
    const char* name;
    unsigned s;
    int32_t w, h;
    float x0, y0, dx, dy;
    int32_t start;
    uint64_t count;
    const char* roles;
    Guard guard = Guard::After;
    // Texel set-up: 0 random; 1 red alternating 1000 (odd columns) / 1005 (even); 2 red 28
    // (even columns) / 1028 (odd), the same on every row.
    int fill = 0;
};

const Case kCases[] = {
    // Nearest clamp to border.
    {"nearest_row_both_crossings", 1, 16, 8, -5.25f, 2, 1, 0, 0, 30, "ZFRRRFZZ"},
    {"nearest_row_stepped_texels", 1, 1100, 8, 1023.99993896484375f, 2, 1, 0, 0, 4, "R"},
    {"nearest_row_count_1_pads_by_stepping", 1, 16, 4, 0.99999994f, 1, 1, 0, 0, 1, "R"},
    {"nearest_guard_fails_count_2", 1, 16, 4, 0.99999994f, 1, 1, 0, 0, 2, "N"},
    {"nearest_row_end_bound", 1, 8388613, 1, 0.5f, 0.5f, 1, 0, 8388609, 4, "N"},
    {"nearest_normalized_crossing", 9, 16, 8, -2.5f, 0.3f, 1, 0, 0, 12, "NZZ"},
    // A member that walks every group through the four-lane read (nearest, clamp to edge): the
    // index vector wraps with start and, carried as floats, stops growing at 2^26.
    {"loop_start_wraps", 2, 16, 8, 0.5f, 2.5f, 1, 0, 2147483647, 4, "E"},
    {"loop_index_stalls_at_2_26", 2, 16, 8, -67108860.0f, 2.5f, 1, 0, 67108864, 12, "EEE"},
    // Linear clamp to edge.
    {"edge_single_sample", 18, 16, 8, 3.7f, 2.2f, 0, 0, 0, 5, "SS"},
    {"edge_row_near_run_crossing_interior", 18, 16, 8, -5.3f, 2.5f, 1, 0, 0, 12, "PFI"},
    {"edge_row_step_2_crossings_raw_interior", 18, 16, 8, 4.0f, 2.5f, 2, 0, -3, 16, "FIFP", Guard::After, 1},
    {"edge_row_step_minus_1_pairs_and_single", 18, 16, 8, 11.75f, 2.5f, -1, 0, 0, 16, "IIIF"},
    {"edge_row_two_rows_step_1", 18, 16, 8, 2.25f, 2.25f, 1, 0, 0, 32, "IIIFPPPP"},
    {"edge_row_two_rows_step_minus_3", 18, 40, 8, 38.25f, 5.75f, -3, 0, 0, 24, "IIIFPP"},
    // Interiors that end one group before the last texel of the pixel data (or the first).
    {"edge_row_ends_before_last_texel", 18, 16, 8, 0.75f, 7.5f, 1, 0, 0, 16, "IIIF"},
    {"edge_row_descending_ends_before_first_texel", 18, 16, 8, 15.25f, 0.5f, -1, 0, 0, 16, "IIIF", Guard::Before},
    {"edge_row_step_3_ends_on_last_texel", 18, 34, 8, 0.5f, 7.5f, 3, 0, 0, 16, "IIIP"},
    {"edge_row_clamped_row_above", 18, 16, 8, 2.3f, 0.2f, 1, 0, 0, 12, "III"},
    {"edge_row_clamped_row_below", 18, 16, 8, 2.3f, 7.8f, 1, 0, 0, 12, "III"},
    {"edge_diagonal_raw_interior", 18, 16, 16, -9.25f, -9.25f, 1, 1, 0, 40, "FFFIIIFFFF", Guard::After, 2},
    {"edge_vertical_on_centres", 18, 8, 17, 7.5f, 2.5f, 0, 1, 0, 12, "III"},
    {"edge_diagonal_steep_descending", 18, 16, 40, 14.5f, 38.25f, -3, -1, 0, 16, "IFFF"},
    {"edge_fractional_one_row", 18, 16, 8, 2.3f, 2.5f, 0.7f, 0, 0, 24, "FFFFFF"},
    // The origin limited to 2^30: element 1 lies at 2^30 - (1.5 x 2^30 - 128), left of the image.
    {"edge_clamped_origin", 18, 200, 8, 1.5f * 0x1p30f, 2.5f, -(1.5f * 0x1p30f - 128), 0.5f, 0, 4, "F"},
    {"edge_general_stride_2_scales_first", 18, 16, 8, 4.0f, 2.5f, 2, 1e-30f, 0, 4, "F", Guard::After, 1},
    // Whole steps whose 32-bit columns would wrap: every element at its own coordinate.
    {"edge_wrapping_columns", 18, 16, 16, 0.5f, 0.5f, 0x1p30f, 1, 0, 4, "F", Guard::Before},
    // A row beyond the 32-bit range: the general path (scaled first), not the raw step-2 interior.
    {"edge_row_index_beyond_32_bits", 18, 16, 8, 4.0f, -3.0e9f, 2, 0, 0, 4, "F", Guard::After, 1},
    // Non-finite steps on the fractional path: the four-lane read at the element's coordinate.
    {"edge_fractional_nan_step", 18, 16, 8, 2.5f, 2.5f, kNaN, 0, 0, 8, "FF"},
    {"edge_fractional_infinite_step", 18, 16, 8, 2.5f, 2.5f, kInf, 0, 0, 8, "FF", Guard::Before},
    // Linear clamp to border.
    {"border_single_sample_half_outside", 17, 16, 8, 0.25f, 2.5f, 0, 0, 0, 8, "SS"},
    {"border_single_sample_inside", 17, 16, 8, 3.7f, 2.2f, 0, 0, 0, 4, "S"},
    {"border_whole_span_outside_pads_zero", 17, 16, 8, -3, 2.5f, 1, 0, 0, 3, "Z"},
    {"border_row_near_zeros_crossing", 17, 16, 8, -5.3f, 2.5f, 1, 0, 0, 12, "ZFI"},
    {"border_row_step_2_crossings_raw_interior", 17, 16, 8, 4.0f, 2.5f, 2, 0, -3, 16, "FIFZ", Guard::After, 1},
    {"border_row_top_row_outside", 17, 16, 8, 2.3f, 0.2f, 1, 0, 0, 12, "III"},
    {"border_row_bottom_row_outside", 17, 16, 8, 12.3f, 7.8f, -3, 0, 0, 4, "I"},
    {"border_row_bottom_row_outside_long", 17, 40, 8, 2.3f, 7.8f, 1, 0, 0, 36, "IIIIIIIII"},
    {"border_row_descending_two_rows", 17, 40, 8, 27.75f, 3.25f, -1, 0, 0, 48, "IIIIIIIFZZZZ"},
    {"border_diagonal_raw_interior", 17, 16, 16, -9.25f, -9.25f, 1, 1, 0, 48, "ZZFIIIFZZZZZ", Guard::After, 2},
    {"border_diagonal_variant_1", 17, 16, 16, 30.5f, -6.5f, -1, 1, 0, 40, "ZZZFIFZZZZ"},
    {"border_fractional_zeros_both_ends", 17, 16, 8, -9, 3.5f, 0.5f, 0, 0, 64, "ZZZZFFFFFFFFFZZZ"},
    {"border_general_phases", 17, 16, 8, -20, 3.5f, 1, 0.1f, 0, 48, "ZZZZZFFFFFZZ"},
    {"border_wrapping_columns", 17, 16, 16, 0.5f, 0.5f, 0x1p30f, 1, 0, 4, "F", Guard::Before},
    {"border_fractional_nan_origin", 17, 16, 8, kNaN, 2.5f, 0.5f, 0, 0, 8, "FF"},
};

using u16test::PrintTo;

// The expected pixels of a case from its roles.
std::vector<Px> expected(const Case& c, Image& im) {
    const HandImage m = span::hand_image(im);
    const bool border = c.s == 17 || c.s == 1 || c.s == 9;
    const bool edge = c.s == 18;
    // The origin the linear members form coordinates from.
    const float ox = edge ? (c.x0 < 0x1p30f ? c.x0 : 0x1p30f) : c.x0;
    const float oy = edge ? (c.y0 < 0x1p30f ? c.y0 : 0x1p30f) : c.y0;
    auto index = [&](uint64_t n) { return span::element_index(c.start, n); };
    auto X = [&](uint64_t n) { return add(ox, mul(c.dx, index(n))); };
    auto Y = [&](uint64_t n) { return add(oy, mul(c.dy, index(n))); };
    // The origin's entry values.
    const float tx = add(ox, -0.5f), ty = add(oy, -0.5f);
    const float fx = std::floor(tx), fy = std::floor(ty);
    const float wx = sub(tx, fx), wy = sub(ty, fy);
    const int32_t i0x = to_index(fx), i0y = to_index(fy);
    const bool exX = fx == tx, exY = fy == ty;
    const int32_t dxi = static_cast<int32_t>(c.dx), dyi = static_cast<int32_t>(c.dy);

    auto carried = [&](uint64_t n) { return span::carried_index(c.start, n); };
    auto clamp_edge = [&](float u, int32_t size) {
        float v = u < static_cast<float>(size) ? u : static_cast<float>(size);
        v = v > 0.0f ? v : 0.0f;
        const int32_t i = static_cast<int32_t>(v);
        return i < size ? i : size - 1;
    };
    auto interior = [&](uint64_t n) -> Px {
        const int64_t mn = int64_t{c.start} + static_cast<int64_t>(n);
        const int64_t a = i0x + dxi * mn;
        if (c.dy != 0) {  // diagonal: stored values blended in x whatever the step
            const int64_t r = i0y + dyi * mn;
            auto v = [&](int64_t j) { return exX ? m.scaled(a, j) : m.raw_pair(a, j, wx); };
            return exY ? v(r) : lerp(v(r), v(r + 1), wy);
        }
        auto row = [&](int64_t j) -> Px {
            if (!(j >= 0 && j < m.h())) return {0, 0, 0, 0};
            if (exX) return m.scaled(a, j);
            if (dxi == 1 || dxi == -1) return lerp(m.scaled(a, j), m.scaled(a + 1, j), wx);
            return m.raw_pair(a, j, wx);
        };
        if (edge) {
            const int32_t M = m.h() - 1;
            if (i0y < 0) return row(0);
            if (i0y >= M) return row(M);
            return exY ? row(i0y) : lerp(row(i0y), row(i0y + 1), wy);
        }
        return exY ? row(i0y) : lerp(row(i0y), row(i0y + 1), wy);
    };
    auto nearest = [&](float x, float y) -> Px {
        const float u = c.s == 9 ? mul(x, static_cast<float>(m.w())) : x;
        const float v = c.s == 9 ? mul(y, static_cast<float>(m.h())) : y;
        return span::nearest(m, u, v);
    };

    const std::string roles = c.roles;
    std::vector<Px> out;
    uint64_t runFirst = 0;
    for (std::size_t g = 0; g < roles.size(); ++g) {
        const char r = roles[g];
        if (g == 0 || roles[g - 1] != r) runFirst = 4 * g;
        for (uint64_t n = 4 * g; n < 4 * g + 4; ++n) {
            switch (r) {
                case 'Z': out.push_back({0, 0, 0, 0}); break;
                case 'F': out.push_back(c.s == 1 || c.s == 9 ? nearest(X(n), Y(n)) : gather(m, border, X(n), Y(n))); break;
                case 'P': out.push_back(one_pixel(m, X(runFirst), oy)); break;
                case 'S': out.push_back(edge ? one_pixel(m, ox, oy) : border_single(m, ox, oy)); break;
                case 'I': out.push_back(interior(n)); break;
                case 'N': out.push_back(nearest(X(n), Y(n))); break;
                case 'E': {
                    const float x = add(c.x0, mul(c.dx, carried(n))), y = add(c.y0, mul(c.dy, carried(n)));
                    out.push_back(m.scaled(clamp_edge(x, m.w()), clamp_edge(y, m.h())));
                    break;
                }
                case 'R': {
                    const int64_t col = static_cast<int32_t>(X(runFirst)) + static_cast<int64_t>(n - runFirst);
                    out.push_back(m.scaled(col, static_cast<int32_t>(c.y0)));
                    break;
                }
                default: ADD_FAILURE() << "role " << r;
            }
        }
    }
    return out;
}

void prepare(const Case& c, Image& im) {
    if (c.fill == 0) return;
    for (int32_t y = 0; y < im.shape().height; ++y)
        for (int32_t x = 0; x < im.shape().width; ++x)  // red only; green and blue stay random
            u16test::put16(im.data() + im.offset(x, y), c.fill == 1 ? (x % 2 ? 1000 : 1005) : (x % 2 ? 1028 : 28));
}

// One call in a child process: the output between a canary and a guard page.
span::ChildRuns call(const Copy& cp, const Case& c, const ImageDescriptor* d) {
    const span::Request q = span::request({c.x0, c.y0, c.dx, c.dy, c.start, c.count}, kNaN, -kInf, kInf, kNaN);
    return span::run_in_child({{span::Layout::Plain, cp, c.s, d, q}});
}

class SpanValues : public ::testing::TestWithParam<Case> {};

TEST_P(SpanValues, EveryCopy) {
    const Case& c = GetParam();
    ASSERT_EQ(std::strlen(c.roles), (c.count + 3) >> 2) << "one role per group";
    Image im(Shape{c.w, c.h}, c.guard, 2);
    prepare(c, im);
    std::vector<ref::Lanes> want;
    for (const Px& p : expected(c, im)) want.push_back(span::as_lanes(p));
    for (const Copy& cp : u16test::runnable_copies()) {
        const span::ChildRuns got = call(cp, c, im.descriptor(1));
        ASSERT_TRUE(got.clean) << got.why;
        span::expect_elements(got.out[0], want, cp.isa);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SpanValues, ::testing::ValuesIn(kCases), u16test::case_name<Case>);

// Anchors: the formulas above against bit patterns worked out by hand.
class SpanAnchors : public ::testing::TestWithParam<Copy> {};

std::vector<Px> run(const Copy& cp, const Case& c, Image& im) {
    const span::ChildRuns g = call(cp, c, im.descriptor());
    EXPECT_TRUE(g.clean) << g.why;
    std::vector<Px> pixels;
    if (g.clean)
        for (const ref::Lanes& e : g.out[0].elements) pixels.push_back(span::as_px(e));
    return pixels;
}

TEST_P(SpanAnchors, BlendFormsOfNeighbouringRoles) {
    // Step 2 along row 2, red 1000 on odd and 1005 on even columns, w 0.5: the interior (group 1)
    // blends the stored values (scale x 1002.5 = 0x3C7AA0FB); the crossing groups 0 and 2 scale
    // each texel first (0x3C7AA0FA) in their lanes with a pair inside the image.
    for (unsigned s : {17u, 18u}) {
        const Case c{"", s, 16, 8, 4.0f, 2.5f, 2, 0, -3, 12, "", Guard::After, 1};
        Image im(Shape{16, 8}, Guard::After, 2);
        prepare(c, im);
        const auto px = run(GetParam(), c, im);
        ASSERT_EQ(px.size(), 12u);
        EXPECT_EQ(bits_of(px[2][0]), 0x3C7AA0FAu) << s;  // x = 2: columns 1, 2
        EXPECT_EQ(bits_of(px[3][0]), 0x3C7AA0FAu) << s;  // x = 4: columns 3, 4
        for (int n = 4; n < 8; ++n) EXPECT_EQ(bits_of(px[n][0]), 0x3C7AA0FBu) << s << " element " << n;
        EXPECT_EQ(bits_of(px[8][0]), 0x3C7AA0FAu) << s;  // x = 14: columns 13, 14
    }
    // Step 2 with a vanishing y step: the general path scales first although the group's
    // columns lie two apart on one row.
    {
        const Case c{"", 18, 16, 8, 4.0f, 2.5f, 2, 1e-30f, 0, 4, "", Guard::After, 1};
        Image im(Shape{16, 8}, Guard::After, 2);
        prepare(c, im);
        const auto px = run(GetParam(), c, im);
        for (int n = 0; n < 4; ++n) EXPECT_EQ(bits_of(px[n][0]), 0x3C7AA0FAu) << n;
    }
    // Diagonal interior, red 28 and 1028, w 0.25: scale x 278 = 0x3B8B008B; the four-lane
    // groups around it 0x3B8B008A.
    for (unsigned s : {17u, 18u}) {
        const Case c{"", s, 16, 16, -9.25f, -9.25f, 1, 1, 0, 40, "", Guard::After, 2};
        Image im(Shape{16, 16}, Guard::After, 2);
        prepare(c, im);
        const auto px = run(GetParam(), c, im);
        ASSERT_EQ(px.size(), 40u);
        // Element 12: x = 2.75, columns 2 (28) and 3 (1028); element 11 (x = 1.75) starts at
        // column 1 (1028) and lies in a four-lane group.
        EXPECT_EQ(bits_of(px[12][0]), 0x3B8B008Bu) << s;
        EXPECT_EQ(bits_of(px[14][0]), 0x3B8B008Bu) << s;
        EXPECT_EQ(bits_of(px[10][0]), 0x3B8B008Au) << s;  // x = 0.75: columns 0, 1, four-lane
        EXPECT_EQ(bits_of(px[24][0]), 0x3B8B008Au) << s;  // x = 14.75: columns 14, 15, four-lane
    }
}

TEST_P(SpanAnchors, BorderRowsAndSingleSamples) {
    // A row outside fades the other: y0 0.2 gives alpha w_y = 0x3F333333, y0 7.8 gives
    // 1 - w_y = 0x3F333330.
    for (float y0 : {0.2f, 7.8f}) {
        const Case c{"", 17, 16, 8, 2.5f, y0, 1, 0, 0, 8, ""};
        Image im(Shape{16, 8}, Guard::After, 2);
        const auto px = run(GetParam(), c, im);
        for (const Px& p : px) EXPECT_EQ(bits_of(p[3]), y0 < 1 ? 0x3F333333u : 0x3F333330u) << y0;
    }
    // The single sample of both members on a 2 x 1 image, red 65535 and 0, at (1.1, 0.5):
    // 26214 x scale = 0x3ECCCCCD; half outside at (0.25, 0.5): alpha 0.75.
    Image im(Shape{2, 1}, Guard::After, 2);
    std::memset(im.data(), 0, im.bytes());
    im.set(0, 0, 65535);
    for (unsigned s : {17u, 18u}) {
        for (const Px& p : run(GetParam(), Case{"", s, 2, 1, 1.1f, 0.5f, 0, 0, 0, 5, ""}, im))
            EXPECT_EQ(bits_of(p[0]), 0x3ECCCCCDu) << s;
    }
    for (const Px& p : run(GetParam(), Case{"", 17, 2, 1, 0.25f, 0.5f, 0, 0, 0, 4, ""}, im)) {
        EXPECT_EQ(p[3], 0.75f);
        EXPECT_EQ(p[0], 0.75f);
    }
    // The edge member's near run: the one-pixel read at (-5.3, 2.5) is texel (0, 2) itself;
    // its interior blends with the origin's weight 0x3E4CCCC0 (column 2 red 0, column 3 65535).
    Image row(Shape{16, 8}, Guard::After, 2);
    std::memset(row.data(), 0, row.bytes());
    row.set(0, 2, 4321);
    row.set(3, 2, 65535);
    const auto px = run(GetParam(), Case{"", 18, 16, 8, -5.3f, 2.5f, 1, 0, 0, 12, ""}, row);
    for (int n = 0; n < 4; ++n) EXPECT_EQ(px[n][0], 4321 * kScale) << n;
    EXPECT_EQ(bits_of(px[8][0]), 0x3E4CCCC0u);  // columns 2 and 3: w_x x 1.0
}

INSTANTIATE_TEST_SUITE_P(Copies, SpanAnchors, ::testing::ValuesIn(u16test::runnable_copies()), u16test::copy_param_name);

}  // namespace
