// Span reads into channel planes against values worked out by hand: a table of requests on an
// image whose texels follow a formula, each element's expected value written out as the formula
// of the path and end-of-run role that produces it (scaled texel, blend of scaled texels, blend of
// stored values then scaled, the origin's weights or the element's own, border neighbours, zero
// groups). Where the plain twin gives a different value by design, its value is written out too
// and the plain routine is called beside the transposed one. Every runnable copy, with the image
// guarded after its last byte and before its first, the four arrays guarded after their last
// byte and watched before their first.
//
// Texels: r alternates 0 and 65535 (a blend then shows its weight), g alternates 257 and 0 (the
// two blend orders differ in the last bit at weight 0.25), b differs from texel to texel.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "span_cases.h"

namespace {

using u16test::Copy;
using u16test::Guard;
using u16test::span::kNaN;
using u16test::span::Layout;
using u16test::span::lerp;
using unorm16_rgbx::ImageDescriptor;
namespace span = u16test::span;

uint16_t tex_r(int x, int y) { return ((x + y) & 1) ? 65535 : 0; }
uint16_t tex_g(int x, int) { return (x & 1) ? 0 : 257; }
uint16_t tex_b(int x, int y) { return static_cast<uint16_t>(1000 + 37 * x + 101 * y); }

span::Stored stored(int x, int y) { return {tex_r(x, y), tex_g(x, y), tex_b(x, y)}; }
// The image of W x H texels that follow the formulas.
span::HandImage formula(int W, int H) {
    return {W, H, [](int64_t x, int64_t y) { return stored(static_cast<int>(x), static_cast<int>(y)); }};
}
void fill_formula(u16test::Image& img) {
    for (int y = 0; y < img.shape().height; ++y)
        for (int x = 0; x < img.shape().width; ++x) img.set(x, y, tex_r(x, y), tex_g(x, y), tex_b(x, y));
}

// One element: R, G, B, A.
using V = span::Px;

// Texel (x, y) converted and scaled, alpha 65535 x scale (1.0).
V S(int x, int y) { return span::scaled(stored(x, y)); }
V Z() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
// The pair (xl, y), (xr, y) blended on the stored values, then scaled; alpha 1.0.
V raw(int xl, int xr, int y, float w) { return span::raw_blend(stored(xl, y), stored(xr, y), w); }
// p - w p: the blend toward a border row.
V fade(const V& p, float w) {
    V v;
    for (int k = 0; k < 4; ++k) v[k] = span::sub(p[k], span::mul(w, p[k]));
    return v;
}

// The samples of the four-lane reads (the gather form: four scaled texels, x blend, then y blend;
// texels outside the border for clamp to border) and of the one-pixel clamp-to-edge read.
V edge_gather(float x, float y, int W, int H) { return span::gather(formula(W, H), false, x, y); }
V border_gather(float x, float y, int W, int H) { return span::gather(formula(W, H), true, x, y); }
V edge_one(float x, float y, int W, int H) { return span::one_pixel(formula(W, H), x, y); }
// Nearest clamp to border: outside when u < 0 or N <= u; else the texel at trunc.
V nearest(float x, float y, int W, int H) { return span::nearest(formula(W, H), x, y); }

float idx(int32_t start, uint64_t n) { return span::element_index(start, n); }

using Expect = std::function<V(uint64_t n)>;

struct Case {
    const char* name;
    unsigned sampler;
    int W, H;
    float x0, y0, dx, dy;
    int32_t start;
    uint64_t count;
    Expect planes;
    Expect plain;             // the plain twin where it differs by design; empty otherwise
    float originLane2 = kNaN;  // lanes 2 and 3 of origin and step decide nothing ...
    float sizeLane2 = 0.0f;    // ... unless this is set: lane 2 of the size, for the border mend
    bool setSize2 = false;
};

// The weight of the origin 0.7 on x: 0.7 - 0.5 in float.
const float kW07 = 0.7f - 0.5f;

std::vector<Case> cases() {
    std::vector<Case> v;
    // ---------------- nearest clamp to border, the row run and its border ----------------
    v.push_back({"nearest_row_zero_run_crossing_interior_zeros", 1, 10, 4, -5.5f, 1.5f, 1, 0, 0, 20,
                 [](uint64_t n) { return n < 6 || n >= 16 ? Z() : S(int(n) - 6, 1); }, {}});
    // W - trunc(x) = 8, fraction 0.75: the run length is one group short, the second group of
    // the row comes from the four-lane read with the same texels.
    v.push_back({"nearest_row_length_one_short", 1, 8, 1, 0.75f, 0.0f, 1, 0, 0, 12,
                 [](uint64_t n) { return n < 8 ? S(int(n), 0) : Z(); }, {}});
    // The additive x: lane 3 of the second group reaches 9.0 = W and is the border, where the
    // plain scheme, x0 + 1 x i, reads texel 8.
    v.push_back({"nearest_row_added_coordinates_reach_the_width", 1, 9, 1, 1.0f - 9.0f * 0x1p-24f, 0.5f, 1, 0,
                 1, 5, [](uint64_t n) { return n == 7 ? Z() : S(int(n) + 1, 0); },
                 [](uint64_t n) { return S(int(n) + 1, 0); }});
    v.push_back({"nearest_row_right_crossing_then_zeros", 1, 10, 2, 8.5f, 0.5f, 1, 0, 0, 8,
                 [](uint64_t n) { return n < 2 ? S(8 + int(n), 0) : Z(); }, {}});
    v.push_back({"nearest_row_on_the_height_is_border", 1, 16, 4, 2.0f, 4.0f, 1, 0, 0, 5,
                 [](uint64_t) { return Z(); }, {}});
    v.push_back({"nearest_row_just_above_is_border", 1, 16, 4, 2.0f, -0.25f, 1, 0, 0, 9,
                 [](uint64_t) { return Z(); }, {}});
    v.push_back({"nearest_row_nan_origin", 1, 16, 4, kNaN, 1.5f, 1, 0, 0, 8, [](uint64_t) { return Z(); }, {}});
    v.push_back({"nearest_general_sloped", 1, 16, 4, 0.0f, 1.0f, 1, 0.1f, 0, 12,
                 [](uint64_t n) { return nearest(1.0f * idx(0, n) + 0.0f, 0.1f * idx(0, n) + 1.0f, 16, 4); }, {}});
    // Normalised: one image width per element, only element 3 (x = 0.5) inside.
    v.push_back({"nearest_normalised_row", 9, 16, 4, -2.5f, 0.5f, 1, 0, 0, 8,
                 [](uint64_t n) { return n == 3 ? S(8, 2) : Z(); }, {}});
    v.push_back({"nearest_normalised_row_below_is_border", 9, 16, 4, 0.5f, 5.0f, 1, 0, 0, 6,
                 [](uint64_t) { return Z(); }, {}});

    // ---------------- linear clamp to edge ----------------
    // Zero step: one one-pixel read, its pair blended raw, then scaled.
    v.push_back({"edge_zero_step_one_pixel_read", 18, 16, 8, 3.75f, 2.5f, 0, 0, 0, 5,
                 [](uint64_t) { return edge_one(3.75f, 2.5f, 16, 8); }, {}});
    // The same span with start 2^23: the drift guard fails on both axes, the general path
    // scales the texels before it blends.
    v.push_back({"edge_zero_step_guard_fails_general_path", 18, 16, 8, 3.75f, 2.5f, 0, 0, 8388608, 4,
                 [](uint64_t) { return lerp(S(3, 2), S(4, 2), 0.25f); }, {}});
    // Row run, step +1 blended on two rows: edge run of column 0, crossing group, sliding
    // interior (scaled, then blended, the origin's weights), crossing group, edge run of column 15.
    v.push_back({"edge_row_edge_runs_crossings_sliding_interior", 18, 16, 8, -10.25f, 2.0f, 1, 0, 0, 32,
                 [](uint64_t n) {
                     const float x = -10.25f + 1.0f * idx(0, n);
                     // Edge runs: the one-pixel read at the run's first element.
                     if (n < 8) return edge_one(-10.25f + 1.0f * idx(0, 0), 2.0f, 16, 8);
                     if (n >= 28) return edge_one(-10.25f + 1.0f * idx(0, 28), 2.0f, 16, 8);
                     if (n < 12 || n >= 24) return edge_gather(x, 2.0f, 16, 8);
                     const int c = int(n) - 11;
                     return lerp(lerp(S(c, 1), S(c + 1, 1), 0.25f), lerp(S(c, 2), S(c + 1, 2), 0.25f), 0.5f);
                 },
                 {}});
    // Step +1 blended: the sliding loop also writes the group whose lane 3 reaches one texel
    // past the row, with the origin's weight, lane 3 the row's last texel; the plain twin
    // leaves that group to the four-lane read, which takes each element's own weight.
    v.push_back({"edge_row_sliding_writes_the_group_past_the_interior", 18, 16, 8, 0.7f, 3.5f, 1, 0, 0, 16,
                 [](uint64_t n) {
                     const int c = int(n);
                     return c == 15 ? S(15, 3) : lerp(S(c, 3), S(c + 1, 3), kW07);
                 },
                 [](uint64_t n) {
                     if (n < 12) return lerp(S(int(n), 3), S(int(n) + 1, 3), kW07);
                     return edge_gather(0.7f + 1.0f * idx(0, n), 3.5f, 16, 8);
                 }});
    // Step -1 blended: the group whose lane 3 first column is -1 is the kept group after one
    // two-group step, so the loop writes it (lane 3: texel 0); then the edge run of column 0.
    v.push_back({"edge_row_reverse_sliding_writes_the_kept_group", 18, 16, 8, 0.7f, 3.5f, -1, 0, -10, 16,
                 [](uint64_t n) {
                     if (n >= 12) return S(0, 3);
                     const int c = 10 - int(n);
                     return c < 0 ? S(0, 3) : lerp(S(c, 3), S(c + 1, 3), kW07);
                 },
                 [](uint64_t n) {
                     if (n >= 12) return S(0, 3);
                     if (n < 8) return lerp(S(10 - int(n), 3), S(11 - int(n), 3), kW07);
                     return edge_gather(0.7f + -1.0f * idx(-10, n), 3.5f, 16, 8);
                 }});
    // Step -1 blended, one interior group: the next group (lane 3 at column -1) is the trailing
    // crossing group, each element with its own weight, in both layouts.
    v.push_back({"edge_row_reverse_sliding_single_group_then_crossing", 18, 16, 8, 0.7f, 3.5f, -1, 0, -6, 8,
                 [](uint64_t n) {
                     if (n < 4) return lerp(S(6 - int(n), 3), S(7 - int(n), 3), kW07);
                     return edge_gather(0.7f + -1.0f * idx(-6, n), 3.5f, 16, 8);
                 },
                 {}});
    // Step 3 blended: stored values blended, then scaled; the next group is a crossing group.
    v.push_back({"edge_row_step_three_raw_then_scaled", 18, 16, 8, 0.75f, 2.5f, 3, 0, 0, 8,
                 [](uint64_t n) {
                     if (n < 4) return raw(3 * int(n), 3 * int(n) + 1, 2, 0.25f);
                     return edge_gather(0.75f + 3.0f * idx(0, n), 2.5f, 16, 8);
                 },
                 {}});
    v.push_back({"edge_row_step_two_raw_two_rows", 18, 16, 8, 0.75f, 2.75f, 2, 0, 0, 8,
                 [](uint64_t n) {
                     const int c = 2 * int(n);
                     return lerp(raw(c, c + 1, 2, 0.25f), raw(c, c + 1, 3, 0.25f), 0.25f);
                 },
                 {}});
    v.push_back({"edge_row_step_minus_three_raw", 18, 16, 8, 14.75f, 1.5f, -3, 0, 0, 4,
                 [](uint64_t n) { return raw(14 - 3 * int(n), 15 - 3 * int(n), 1, 0.25f); }, {}});
    v.push_back({"edge_row_centre_step_minus_one", 18, 16, 8, 14.5f, 5.5f, -1, 0, 0, 8,
                 [](uint64_t n) { return S(14 - int(n), 5); }, {}});
    // Row pair clamped: y at or beyond the last row's centre reads the last row alone, y below
    // 0.5 row 0 alone.
    v.push_back({"edge_row_below_the_last_centre_reads_the_last_row", 18, 16, 8, 2.5f, 7.75f, 1, 0, 0, 8,
                 [](uint64_t n) { return S(2 + int(n), 7); }, {}});
    v.push_back({"edge_row_above_the_image_reads_row_zero", 18, 16, 8, 2.25f, -3.0f, 2, 0, 0, 4,
                 [](uint64_t n) { return raw(1 + 2 * int(n), 2 + 2 * int(n), 0, 0.75f); }, {}});
    // Fractional step on fixed rows: every element the gather at its own coordinate.
    v.push_back({"edge_fractional_one_row", 18, 16, 8, -1.0f, 3.5f, 0.5f, 0, 0, 40,
                 [](uint64_t n) { return edge_gather(0.5f * idx(0, n) + -1.0f, 3.5f, 16, 8); }, {}});
    v.push_back({"edge_fractional_two_rows_leftward", 18, 16, 8, 20.0f, 5.25f, -0.75f, 0, 0, 32,
                 [](uint64_t n) { return edge_gather(-0.75f * idx(0, n) + 20.0f, 5.25f, 16, 8); }, {}});
    v.push_back({"edge_general_path", 18, 16, 8, 1.25f, 0.25f, 0.75f, 0.5f, 0, 16,
                 [](uint64_t n) { return edge_gather(0.75f * idx(0, n) + 1.25f, 0.5f * idx(0, n) + 0.25f, 16, 8); },
                 {}});
    // Sloped whole steps: head and tail through the four-lane read, interior blended raw in x
    // with the origin's weights, then the next row.
    v.push_back({"edge_sloped_head_interior_tail", 18, 16, 16, -9.25f, -9.25f, 1, 1, 0, 40,
                 [](uint64_t n) {
                     const float c = 1.0f * idx(0, n) + -9.25f;
                     if (n < 12 || n >= 24) return edge_gather(c, c, 16, 16);
                     const int k = int(n) - 10;
                     return lerp(raw(k, k + 1, k, 0.25f), raw(k, k + 1, k + 1, 0.25f), 0.25f);
                 },
                 {}});
    v.push_back({"edge_sloped_down_left_centres", 18, 16, 16, 5.5f, 12.5f, -1, -1, 0, 16,
                 [](uint64_t n) {
                     if (n < 4) return S(5 - int(n), 12 - int(n));
                     return edge_gather(5.5f + -1.0f * idx(0, n), 12.5f + -1.0f * idx(0, n), 16, 16);
                 },
                 {}});

    // ---------------- linear clamp to border ----------------
    v.push_back({"border_whole_span_outside", 17, 16, 8, -10.0f, 2.5f, 1, 0, 0, 9, [](uint64_t) { return Z(); }, {}});
    // Mend: lanes 2 of origin (5.0) and size (1.0) would call the span outside; only x and y decide.
    {
        Case c{"border_outside_test_reads_x_and_y_only", 17, 16, 8, 3.5f, 2.5f, 1, 0, 0, 4,
               [](uint64_t n) { return S(3 + int(n), 2); }, {}};
        c.originLane2 = 5.0f, c.sizeLane2 = 1.0f, c.setSize2 = true;
        v.push_back(c);
    }
    // Zero step beside the left edge: scaled, then blended with the border; alpha 0.25.
    v.push_back({"border_zero_step_beside_the_edge", 17, 16, 8, -0.25f, 2.5f, 0, 0, 0, 4,
                 [](uint64_t) { return lerp(Z(), S(0, 2), 0.25f); }, {}});
    v.push_back({"border_zero_step_inside_raw", 17, 16, 8, 3.75f, 2.5f, 0, 0, 0, 6,
                 [](uint64_t) { return raw(3, 4, 2, 0.25f); }, {}});
    v.push_back({"border_zero_step_guard_fails_general_path", 17, 16, 8, 3.75f, 2.5f, 0, 0, 8388608, 4,
                 [](uint64_t) { return lerp(S(3, 2), S(4, 2), 0.25f); }, {}});
    v.push_back({"border_row_zero_runs_crossings_sliding_interior", 17, 16, 8, -10.25f, 2.5f, 1, 0, 0, 32,
                 [](uint64_t n) {
                     if (n < 8 || n >= 28) return Z();
                     if (n < 12 || n >= 24) return border_gather(-10.25f + 1.0f * idx(0, n), 2.5f, 16, 8);
                     const int c = int(n) - 11;
                     return lerp(S(c, 2), S(c + 1, 2), 0.25f);
                 },
                 {}});
    // The group past the interior: lane 3 blends texel 15 with the border, alpha 1 - wx.
    v.push_back({"border_row_sliding_blends_the_border_past_the_row", 17, 16, 8, 0.7f, 3.5f, 1, 0, 0, 16,
                 [](uint64_t n) {
                     const int c = int(n);
                     return c == 15 ? lerp(S(15, 3), Z(), kW07) : lerp(S(c, 3), S(c + 1, 3), kW07);
                 },
                 [](uint64_t n) {
                     if (n < 12) return lerp(S(int(n), 3), S(int(n) + 1, 3), kW07);
                     return border_gather(0.7f + 1.0f * idx(0, n), 3.5f, 16, 8);
                 }});
    // Reversed: the kept group's lane 3 blends the border with texel 0, alpha wx; zeros after.
    v.push_back({"border_row_reverse_sliding_blends_the_border", 17, 16, 8, 0.7f, 3.5f, -1, 0, -10, 16,
                 [](uint64_t n) {
                     if (n >= 12) return Z();
                     const int c = 10 - int(n);
                     return c < 0 ? lerp(Z(), S(0, 3), kW07) : lerp(S(c, 3), S(c + 1, 3), kW07);
                 },
                 [](uint64_t n) {
                     if (n >= 12) return Z();
                     if (n < 8) return lerp(S(10 - int(n), 3), S(11 - int(n), 3), kW07);
                     return border_gather(0.7f + -1.0f * idx(-10, n), 3.5f, 16, 8);
                 }});
    // Bottom row outside: the interior fades by wy; the group past it is a crossing group.
    v.push_back({"border_row_fade_below_then_crossing", 17, 16, 8, 0.7f, 7.7f, 1, 0, 0, 16,
                 [](uint64_t n) {
                     if (n >= 12) return border_gather(0.7f + 1.0f * idx(0, n), 7.7f, 16, 8);
                     return fade(lerp(S(int(n), 7), S(int(n) + 1, 7), kW07), (7.7f - 0.5f) - 7.0f);
                 },
                 {}});
    // Top row outside: wy x the row-0 value, the group past the interior included.
    v.push_back({"border_row_zero_pass_above", 17, 16, 8, 0.7f, 0.25f, 1, 0, 0, 16,
                 [](uint64_t n) {
                     const int c = int(n);
                     const V b = c == 15 ? lerp(S(15, 0), Z(), kW07) : lerp(S(c, 0), S(c + 1, 0), kW07);
                     return lerp(Z(), b, 0.75f);
                 },
                 {}});
    v.push_back({"border_row_two_rows_and_the_group_past", 17, 16, 8, 0.7f, 3.75f, 1, 0, 0, 16,
                 [](uint64_t n) {
                     const int c = int(n);
                     auto row = [&](int y) { return c == 15 ? lerp(S(15, y), Z(), kW07) : lerp(S(c, y), S(c + 1, y), kW07); };
                     return lerp(row(3), row(4), 0.25f);
                 },
                 {}});
    v.push_back({"border_row_step_two_raw", 17, 16, 8, 4.75f, 1.5f, 2, 0, 0, 8,
                 [](uint64_t n) {
                     if (n < 4) return raw(4 + 2 * int(n), 5 + 2 * int(n), 1, 0.25f);
                     return border_gather(4.75f + 2.0f * idx(0, n), 1.5f, 16, 8);
                 },
                 {}});
    v.push_back({"border_sloped_leaving_left", 17, 16, 16, 10.5f, 0.5f, -1, 1, 0, 32,
                 [](uint64_t n) { return n < 11 ? S(10 - int(n), int(n)) : Z(); }, {}});
    v.push_back({"border_sloped_from_above", 17, 16, 16, 2.5f, -20.0f, 0, 1, 0, 32,
                 [](uint64_t n) { return border_gather(2.5f, 1.0f * idx(0, n) + -20.0f, 16, 16); }, {}});
    v.push_back({"border_sloped_raw_interior", 17, 16, 16, -9.25f, -9.25f, 1, 1, 0, 40,
                 [](uint64_t n) {
                     const float c = 1.0f * idx(0, n) + -9.25f;
                     if (n < 12 || n >= 24) return border_gather(c, c, 16, 16);
                     const int k = int(n) - 10;
                     return lerp(raw(k, k + 1, k, 0.25f), raw(k, k + 1, k + 1, 0.25f), 0.25f);
                 },
                 {}});
    v.push_back({"border_fractional_zero_runs", 17, 16, 8, -3.0f, 2.5f, 0.5f, 0, 0, 64,
                 [](uint64_t n) { return border_gather(0.5f * idx(0, n) + -3.0f, 2.5f, 16, 8); }, {}});
    v.push_back({"border_fractional_leftward_two_rows", 17, 16, 8, 20.0f, 2.75f, -0.5f, 0, 0, 64,
                 [](uint64_t n) { return border_gather(-0.5f * idx(0, n) + 20.0f, 2.75f, 16, 8); }, {}});
    // General path: lanes two columns apart on one row pair, still scaled before each blend.
    v.push_back({"border_general_scales_before_blending", 17, 16, 8, 3.25f, 2.25f, 2, 0.001f, 0, 4,
                 [](uint64_t n) {
                     return border_gather(2.0f * idx(0, n) + 3.25f, 0.001f * idx(0, n) + 2.25f, 16, 8);
                 },
                 {}});
    // start 2^31 - 1: the indices of lanes 1 to 3 wrap to -2^31 as 32-bit sums before conversion.
    v.push_back({"border_general_start_wraps", 17, 16, 8, 3.25f, 2.25f, 0x1p-31f, 0x1p-32f, 2147483647, 4,
                 [](uint64_t n) {
                     const float i = idx(2147483647, n);
                     return border_gather(0x1p-31f * i + 3.25f, 0x1p-32f * i + 2.25f, 16, 8);
                 },
                 {}});
    v.push_back({"border_general_beside_the_image", 17, 16, 8, -20.0f, 1.0f, 0.5f, 0.25f, 0, 64,
                 [](uint64_t) { return Z(); }, {}});
    return v;
}

using u16test::PrintTo;

class PlanesValues : public ::testing::TestWithParam<Case> {};

TEST_P(PlanesValues, EveryElementAsWorkedOut) {
    const Case& k = GetParam();
    const uint64_t groups = (k.count + 3) / 4;
    std::vector<ref::Lanes> planesWant, plainWant;
    for (uint64_t n = 0; n < 4 * groups; ++n) {
        planesWant.push_back(span::as_lanes(k.planes(n)));
        if (k.plain) plainWant.push_back(span::as_lanes(k.plain(n)));
    }
    for (Guard guard : {Guard::After, Guard::Before}) {
        u16test::Image img(u16test::Shape{k.W, k.H}, guard, 2);
        fill_formula(img);
        alignas(16) ImageDescriptor d = *img.descriptor(guard == Guard::After ? 1 : 4);
        if (k.setSize2) d.size[2] = k.sizeLane2;
        const span::Request q = span::request({k.x0, k.y0, k.dx, k.dy, k.start, k.count}, k.originLane2, -7.0f,
                                              k.setSize2 ? 0.0f : 1e30f, kNaN);
        for (const Copy& c : u16test::runnable_copies()) {
            const std::string where = std::string(c.isa) + (guard == Guard::After ? " guard after" : " guard before");
            span::expect_elements(span::run({Layout::Planes, c, k.sampler, &d, q}), planesWant, where);
            if (!k.plain) continue;
            // The plain twin, by design different in some elements.
            span::expect_elements(span::run({Layout::Plain, c, k.sampler, &d, q}), plainWant, where + " plain");
            EXPECT_TRUE(plainWant != planesWant) << "the case shows no difference between the twins";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PlanesValues, ::testing::ValuesIn(cases()), u16test::case_name<Case>);

// Steps that are not whole on y: every group is the gather at each element's own coordinate,
// the element index carried as a float that gains 4.0 per group, texels scaled before each
// blend, outside texels the border (clamp to border) or clamped (clamp to edge).
TEST(PlanesValuesGeneral, EveryElementIsTheGatherAtItsCoordinate) {
    const int W = 13, H = 7;
    u16test::Image img(u16test::Shape{W, H}, Guard::After, 2);
    fill_formula(img);
    const ImageDescriptor* d = img.descriptor(2);
    u16test::Rng rng(0x5eed);
    for (int trial = 0; trial < 300; ++trial) {
        const unsigned s = rng.chance(50) ? 17u : 18u;
        auto pick = [&](int lo, int hi) { return float(rng.range(lo * 64, hi * 64)) / 64.0f; };
        const float x0 = pick(-20, 30), y0 = pick(-12, 18);
        const float dx = pick(-3, 3), dy = pick(-2, 2) + 1.0f / 128.0f;  // never whole
        const int32_t start = rng.range(-40, 40);
        const uint64_t count = static_cast<uint64_t>(rng.range(1, 37));
        const uint64_t groups = (count + 3) / 4;
        const float ox = s == 18 ? std::min(x0, 1073741824.0f) : x0, oy = s == 18 ? std::min(y0, 1073741824.0f) : y0;
        std::vector<ref::Lanes> want;
        for (uint64_t g = 0; g < groups; ++g)
            for (int k = 0; k < 4; ++k) {
                const float i = span::carried_index(start, 4 * g + static_cast<uint64_t>(k));
                const float x = dx * i + ox, y = dy * i + oy;
                want.push_back(span::as_lanes(s == 18 ? edge_gather(x, y, W, H) : border_gather(x, y, W, H)));
            }
        const span::Request q = span::request({x0, y0, dx, dy, start, count}, kNaN, 3.0f, -1e30f, kNaN);
        for (const Copy& c : u16test::runnable_copies()) {
            const span::SpanCall k{Layout::Planes, c, s, d, q};
            span::expect_elements(span::run(k), want, span::label(k));
        }
    }
}

}  // namespace
