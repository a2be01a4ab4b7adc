// One-work-item linear reads checked against a second, small model of the filter and against
// values worked out by hand: which texels each sample reads (to the byte, with every byte a read
// must not touch on a PROT_NONE page), and pinned results of 3D, array and 1D cases.
#include <gtest/gtest.h>
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "harness.h"
#include "linear_reference.h"

namespace {

using namespace u16test;
namespace api = unorm16_rgbx;
namespace slots = unorm16_rgbx::transposed_slots;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

enum class Kind { Image2d, Image3d, Array2d, Image1d, Array1d };
using ref::Sampler;
constexpr ref::Mode kNone = ref::Mode::None, kBorder = ref::Mode::Border, kEdge = ref::Mode::Edge,
                    kRepeat = ref::Mode::Repeat, kMirror = ref::Mode::Mirror;
constexpr Sampler linear(ref::Mode mode, bool normalized) { return {mode, normalized, true}; }

std::size_t slot_of(Kind k, Sampler s) {
    switch (k) {
        case Kind::Image2d: return slots::kRead_2d_ff + s.index();
        case Kind::Image3d: return slots::kRead_3d_ff + s.index();
        case Kind::Array2d: return slots::kRead_2d_arr_ff + s.index();
        case Kind::Image1d: return slots::kRead_1d_ff + s.index();
        case Kind::Array1d: return slots::kRead_1d_arr_ff + s.index();
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The reference model's read of the sample, recording every texel it fetches.
using Tex = ref::Texel;
using Px = std::array<float, 4>;
using Key = std::tuple<int32_t, int32_t, int32_t>;  // column, row, slice or layer

struct Model {
    std::function<Tex(int32_t, int32_t, int32_t)> value;
    std::set<Key> read;  // every texel the sample reads
};

float scale() { return ref::read_scale(); }

struct Geometry {
    int32_t w, h, d;  // d: depth of a 3D image or layer count of an array, 1 otherwise
};

Px model_read(Model& md, Kind k, Sampler s, const float c[3], const Geometry& g) {
    ref::Extent e;
    const int32_t n[3] = {g.w, g.h, g.d};
    for (int a = 0; a < 3; ++a) {
        e.size[a] = float(n[a]);
        e.maxIndex[a] = n[a] - 1;
    }
    const ref::Fetch fetch = [&](int32_t x, int32_t y, int32_t z) {
        md.read.insert({x, y, z});
        return md.value(x, y, z);
    };
    ref::Lanes lanes{};
    switch (k) {
        case Kind::Image2d: lanes = ref::read_linear(s, ref::Shape::Image2d, c, e, fetch); break;
        case Kind::Image3d: lanes = ref::read_linear(s, ref::Shape::Image3d, c, e, fetch); break;
        case Kind::Array2d: lanes = ref::read_linear(s, ref::Shape::Array2d, c, e, fetch); break;
        // The 1D cases here are the clamp-to-border settings, which have routines of their own.
        case Kind::Image1d: lanes = ref::read_1d_border(s.normalized, false, c, e, fetch); break;
        case Kind::Array1d: lanes = ref::read_1d_border(s.normalized, true, c, e, fetch); break;
    }
    Px p;
    for (int i = 0; i < 4; ++i) p[i] = std::bit_cast<float>(lanes[i]);
    return p;
}

// ---------------------------------------------------------------------------------------------
// Pixel memory with a page region per row (the harness's PagedRows). A row's bytes straddle the
// middle boundary of its region so that the first byte the sample may touch starts the high half
// (Side::Low: everything before it is PROT_NONE) or the byte after the last one it may touch
// starts it (Side::High: everything after it is PROT_NONE). Rows the sample does not use are
// PROT_NONE entirely.
using u16test::Side;

bool has_depth(Kind k) { return k == Kind::Image3d || k == Kind::Array2d || k == Kind::Array1d; }

class PagedImage : public u16test::PagedRows {
public:
    PagedImage(Kind kind, const Geometry& g) : PagedRows(g.w, g.h, g.d, has_depth(kind) ? 3 : 2) {}

    void arrange(Side side, int32_t col, const std::set<std::pair<int32_t, int32_t>>& usedRows,
                 const std::function<Tex(int32_t, int32_t, int32_t)>& value) {
        PagedRows::arrange(
            side, col, [&](int32_t y, int32_t z) { return usedRows.count({y, z}) != 0; },
            [&](uint8_t* t, int32_t x, int32_t y, int32_t z) { ref::store_texel(t, value(x, y, z)); });
    }

    // Lane 3 of size and maxIndex hold the given junk.
    const ImageDescriptor* descriptor(float lane3Size, int32_t lane3Index) {
        ImageDescriptor* d = desc();
        d->size[3] = lane3Size;
        d->maxIndex[3] = lane3Index;
        return d;
    }
};

Tex hashed(int32_t x, int32_t y, int32_t z) {
    uint64_t v = 0x9E3779B97F4A7C15ull * (static_cast<uint64_t>(x) * 73 + static_cast<uint64_t>(y) * 7919 +
                                           static_cast<uint64_t>(z) * 104729 + 1);
    v ^= v >> 29;
    v *= 0xBF58476D1CE4E5B9ull;
    v ^= v >> 32;
    return {static_cast<uint16_t>(v), static_cast<uint16_t>(v >> 16), static_cast<uint16_t>(v >> 32)};
}

std::array<uint32_t, 4> bits_of(const Px& p) {
    return {bits(p[0]), bits(p[1]), bits(p[2]), bits(p[3])};
}
std::string hex(const std::array<uint32_t, 4>& l) {
    char b[64];
    std::snprintf(b, sizeof b, "%08x %08x %08x %08x", l[0], l[1], l[2], l[3]);
    return b;
}

struct Pin {
    int32_t x, y, z;
    Tex t;
};

struct Case {
    Kind kind;
    Geometry g;
    Sampler s;
    float c[4];  // lane 3 is junk
    std::vector<Pin> pins = {};
};

const char* kind_name(Kind k) {
    static const char* names[] = {"2d", "3d", "2d_arr", "1d", "1d_arr"};
    return names[static_cast<int>(k)];
}
std::string describe(const Case& k) {
    char b[200];
    std::snprintf(b, sizeof b, "%s %dx%dx%d setting %u at (%a, %a, %a, %a)", kind_name(k.kind), k.g.w, k.g.h,
                  k.g.d, k.s.index(), k.c[0], k.c[1], k.c[2], k.c[3]);
    return b;
}

// Runs one case in every runnable copy, twice (Low and High), each time in a child whose every
// untouchable byte is PROT_NONE; the result must match the model.
void check_case(const Case& k) {
    auto value = [&](int32_t x, int32_t y, int32_t z) {
        for (const Pin& p : k.pins) {
            if (p.x == x && p.y == y && p.z == z) return p.t;
        }
        return hashed(x, y, z);
    };
    Model md{value, {}};
    const float c3[3] = {k.c[0], k.c[1], k.c[2]};
    const auto want = bits_of(model_read(md, k.kind, k.s, c3, k.g));
    std::set<std::pair<int32_t, int32_t>> rows;
    int32_t lo = k.g.w - 1, hi = 0;
    for (const Key& t : md.read) {
        rows.insert({std::get<1>(t), std::get<2>(t)});
        lo = std::min(lo, std::get<0>(t));
        hi = std::max(hi, std::get<0>(t));
    }
    if (md.read.empty()) lo = hi = 0;
    PagedImage img(k.kind, k.g);
    for (const Copy& c : runnable_copies()) {
        for (Side side : {Side::Low, Side::High}) {
            img.arrange(side, side == Side::Low ? lo : hi, rows, value);
            // Lane 3 of size and maxIndex hold junk that would lie outside if it counted.
            const ImageDescriptor* d = img.descriptor(std::isnan(k.c[3]) ? 1e30f : -k.c[3], INT32_MIN);
            const auto fn = reinterpret_cast<api::ReadFloatAtFloatFn>(c.transposed[slot_of(k.kind, k.s)]);
            GuardedBuffer out(16);
            const ChildOutcome o = in_child([&] {
                const __m128 r = fn(d, _mm_setr_ps(k.c[0], k.c[1], k.c[2], k.c[3]));
                std::memcpy(out.data(), &r, 16);
            });
            const std::string what = std::string(c.isa) + " " + describe(k) +
                                     (side == Side::Low ? " (bytes before guarded)" : " (bytes after guarded)");
            ASSERT_TRUE(o.clean()) << what << ": touched a byte it does not use: " << o.describe();
            std::array<uint32_t, 4> got;
            std::memcpy(got.data(), out.data(), 16);
            EXPECT_EQ(got, want) << what << "\n got  " << hex(got) << "\n want " << hex(want);
        }
    }
}

const Geometry k888{8, 8, 8}, k884{8, 8, 4}, k881{8, 8, 1};
const Sampler kAll[] = {linear(kNone, false), linear(kBorder, false), linear(kEdge, false),
                        linear(kNone, true),   linear(kBorder, true),  linear(kEdge, true),
                        linear(kRepeat, true), linear(kMirror, true)};

// ---------------------------------------------------------------------------------------------
// The texels of the listed 3D cases, each read alone or as adjacent pairs, and nothing else.
TEST(LinearTexels, TexelsRead3d) {
    const Sampler ub = linear(kBorder, false), ue = linear(kEdge, false), un = linear(kNone, false);
    const Sampler rep = linear(kRepeat, true), mir = linear(kMirror, true);
    std::vector<Case> cases;
    for (Sampler s : kAll) {
        if (s.normalized) {
            cases.push_back({Kind::Image3d, k888, s, {0.4375f, 0.6875f, 0.3125f, kNaN}});
        } else {
            cases.push_back({Kind::Image3d, k888, s, {3.5f, 5.5f, 2.5f, -kInf}});
            cases.push_back({Kind::Image3d, k888, s, {3.5f, 5.5f, 2.75f, kNaN}});
            cases.push_back({Kind::Image3d, k888, s, {3.75f, 5.5f, 2.75f, -100.0f}});
            cases.push_back({Kind::Image3d, k888, s, {3.75f, 5.75f, 2.75f, 1e30f}});
            cases.push_back({Kind::Image3d, k888, s, {7.5f, 7.5f, 7.5f, -5.0f}});
        }
    }
    for (float z : {kNaN, kInf, -kInf}) cases.push_back({Kind::Image3d, k888, ue, {3.5f, 5.5f, z, 0.0f}});
    const float border[][3] = {{1.5f, 1.5f, -0.25f}, {1.5f, 1.5f, 8.25f}, {1.5f, 7.25f, 7.75f},
                               {0.25f, 0.25f, 0.25f}, {1.5f, 1.5f, -2.0f}, {9.0f, 3.5f, 3.5f},
                               {7.75f, 7.75f, 7.75f}, {-0.25f, 3.75f, 4.0f}};
    for (const auto& b : border) cases.push_back({Kind::Image3d, k888, ub, {b[0], b[1], b[2], -9.0f}});
    const float repeats[][3] = {{0.0f, 0.5625f, 0.5625f}, {0.0f, 0.5625f, 0.6f}, {0.5f, 0.0f, 0.0f},
                                {0.0f, 0.0f, 0.0f},       {1.0f, 1.0f, 1.0f},    {0.0f, 0.6f, 0.5625f},
                                {0.5f, 0.5625f, 0.0f},    {0.0f, 0.0f, 0.5625f}, {0.5625f, 0.0f, 0.6f}};
    for (const auto& r : repeats) cases.push_back({Kind::Image3d, k888, rep, {r[0], r[1], r[2], kNaN}});
    const float mirrors[][3] = {{0.25f, 0.5f, 1.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {-0.3f, 1.6f, 2.25f}};
    for (const auto& r : mirrors) cases.push_back({Kind::Image3d, k888, mir, {r[0], r[1], r[2], kNaN}});
    // One slice: every setting but none and border reads slice 0 only, for any finite z.
    for (Sampler s : {ue, linear(kEdge, true), rep, mir}) {
        for (float z : {0.3f, 5.7f, -12.25f}) cases.push_back({Kind::Image3d, {5, 4, 1}, s, {2.7f / (s.normalized ? 5 : 1), 1.5f / (s.normalized ? 4 : 1), z, kNaN}});
    }
    cases.push_back({Kind::Image3d, {1, 1, 1}, rep, {0.3f, -7.7f, 123.4f, kNaN}});
    // Address mode none on the last texel centre of every axis.
    cases.push_back({Kind::Image3d, k888, un, {7.5f, 7.5f, 7.5f, kNaN}});
    for (const Case& k : cases) check_case(k);
}

TEST(LinearTexels, TexelsReadArrays) {
    const Sampler ub = linear(kBorder, false), ue = linear(kEdge, false), un = linear(kNone, false);
    const Sampler rep = linear(kRepeat, true), mir = linear(kMirror, true);
    std::vector<Case> cases = {
        {Kind::Array2d, k884, ue, {3.5f, 5.5f, 2.0f, kNaN}},
        {Kind::Array2d, k884, un, {1.5f, 2.5f, 1.5f, kNaN}},
        {Kind::Array2d, k884, un, {7.5f, 7.5f, 3.0f, kNaN}},
        {Kind::Array2d, k884, un, {3.75f, 5.5f, 1.0f, kNaN}},
        // Row 8 of layer 0 is row 0 of layer 1 in memory; it is not read.
        {Kind::Array2d, k884, ub, {3.5f, 7.75f, 0.0f, kNaN}},
        {Kind::Array2d, k884, ub, {-2.0f, 3.5f, 1.0f, kNaN}},
        {Kind::Array2d, k884, ub, {0.25f, 0.25f, 3.0f, kNaN}},
        {Kind::Array2d, k884, ub, {3.75f, 5.5f, 100.0f, kNaN}},
        {Kind::Array2d, k884, ub, {3.75f, 5.5f, -7.0f, kNaN}},
        {Kind::Array2d, k884, rep, {0.0f, 0.5625f, 1.0f, kNaN}},
        {Kind::Array2d, k884, rep, {0.0f, 0.6f, 1.0f, kNaN}},
        {Kind::Array2d, k884, rep, {0.5f, 0.0f, 1.0f, kNaN}},
        {Kind::Array2d, k884, rep, {0.0f, 0.0f, 2.5f, kNaN}},
        {Kind::Array2d, k884, mir, {1.0f, 0.25f, 3.0f, kNaN}},
        {Kind::Array2d, k884, linear(kEdge, true), {0.4375f, 0.6875f, 0.4f, kNaN}},
        {Kind::Array2d, k884, linear(kEdge, true), {0.4375f, 0.6875f, 2.0f, kNaN}},
        {Kind::Array2d, k881, rep, {0.3f, 0.6f, -5.0f, kNaN}},
    };
    for (float z : {0.5f, 1.5f, 2.5f, 3.5f, 7.0f, -0.5f, -0.6f, -3.0f, kNaN, kInf, -kInf}) {
        for (Sampler s : kAll) {
            const float f = s.normalized ? 8.0f : 1.0f;
            cases.push_back({Kind::Array2d, k884, s, {3.75f / f, 5.5f / f, z, kNaN}});
        }
    }
    // 1D arrays through the 2D-array routines: height 1, row 0 of the layer for any finite y.
    for (Sampler s : {ue, rep, mir}) {
        for (float y : {0.0f, 0.5f, 0.99f, -3.0f, 17.0f}) {
            cases.push_back({Kind::Array2d, {8, 1, 3}, s, {3.75f / (s.normalized ? 8 : 1), y, 1.0f, kNaN}});
        }
    }
    for (const Case& k : cases) check_case(k);
}

TEST(LinearTexels, TexelsRead1d) {
    std::vector<Case> cases;
    const float xs[] = {3.5f, 3.75f, 0.25f, -0.25f, 7.75f, 8.25f, -0.5f, 8.5f, -3.7f, kNaN, kInf, -kInf};
    for (bool norm : {false, true}) {
        for (float x : xs) {
            const float xx = norm ? x / 8.0f : x;
            // A 1D image has no row term: y takes no part, whatever it holds.
            for (float y : {0.5f, 0.0f, kNaN}) cases.push_back({Kind::Image1d, {8, 1, 1}, linear(kBorder, norm), {xx, y, kNaN, kNaN}});
            for (float layer : {2.5f, 3.5f, -1.0f, kNaN}) {
                cases.push_back({Kind::Array1d, {8, 1, 4}, linear(kBorder, norm), {xx, 7.0f, layer, kNaN}});
            }
        }
    }
    cases.push_back({Kind::Array1d, {8, 1, 4}, linear(kBorder, true), {0.5f, kNaN, 2.0f, kNaN}});
    cases.push_back({Kind::Image1d, {1, 1, 1}, linear(kBorder, false), {0.75f, 0.5f, 0.0f, kNaN}});
    for (const Case& k : cases) check_case(k);
}

// ---------------------------------------------------------------------------------------------
// Results worked out by hand from the stored values, with the texels set to known values.
struct Pinned {
    Case k;
    std::array<float, 4> want;
};

float sc(uint16_t v) { return float(v) * scale(); }

TEST(LinearTexels, PinnedResults) {
    const Sampler ub = linear(kBorder, false), rep = linear(kRepeat, true), nb = linear(kBorder, true);
    const Tex A{1000, 2000, 3000}, B{65535, 1, 40000}, C{257, 258, 12345}, D{7, 60000, 32768};
    const float a[3] = {sc(1000), sc(2000), sc(3000)};
    std::vector<Pinned> cases;
    // 3D, clamp to border at (1.5, 1.5, -0.25): only (1, 1, 0), as 0 + 0.25 * (T - 0).
    cases.push_back({{Kind::Image3d, k888, ub, {1.5f, 1.5f, -0.25f, kNaN}, {{1, 1, 0, A}}},
                     {0.25f * a[0], 0.25f * a[1], 0.25f * a[2], 0.25f}});
    // 3D, clamp to border at (1.5, 1.5, 8.25): only (1, 1, 7), as T + 0.75 * (0 - T).
    cases.push_back({{Kind::Image3d, k888, ub, {1.5f, 1.5f, 8.25f, kNaN}, {{1, 1, 7, A}}},
                     {a[0] + 0.75f * (0.0f - a[0]), a[1] + 0.75f * (0.0f - a[1]), a[2] + 0.75f * (0.0f - a[2]), 0.25f}});
    // 3D, clamp to border at (1.5, 7.25, 7.75): (1, 6, 7) and (1, 7, 7) blended by wy = 0.75
    // (scaled first), then towards the outside slice by wz = 0.25.
    {
        Pinned p{{Kind::Image3d, k888, ub, {1.5f, 7.25f, 7.75f, kNaN}, {{1, 6, 7, A}, {1, 7, 7, B}}}, {}};
        const uint16_t ta[3] = {A.r, A.g, A.b}, tb[3] = {B.r, B.g, B.b};
        for (int ch = 0; ch < 3; ++ch) {
            const float s0 = sc(ta[ch]) + 0.75f * (sc(tb[ch]) - sc(ta[ch]));
            p.want[ch] = s0 + 0.25f * (0.0f - s0);
        }
        p.want[3] = 0.75f;
        cases.push_back(p);
    }
    // 3D, clamp to border, normalised, at (0.25, 0.25, 0.25) / 8: (0, 0, 0) weighted 0.75 three times.
    {
        Pinned p{{Kind::Image3d, k888, nb, {0.25f / 8, 0.25f / 8, 0.25f / 8, kNaN}, {{0, 0, 0, A}}}, {}};
        for (int ch = 0; ch < 3; ++ch) p.want[ch] = 0.75f * (0.75f * (0.75f * a[ch]));
        p.want[3] = 0.421875f;
        cases.push_back(p);
    }
    // 3D repeat at (0.5, 0.0, 0.0): four pairs on rows 7 and 0 of slices 7 and 0, each blended on
    // the stored values with wx = 0.5; row 7 and slice 7 first in their blends.
    {
        Pinned p{{Kind::Image3d, k888, rep, {0.5f, 0.0f, 0.0f, kNaN},
                  {{3, 7, 7, A}, {4, 7, 7, B}, {3, 0, 7, C}, {4, 0, 7, D}, {3, 7, 0, D}, {4, 7, 0, C},
                   {3, 0, 0, B}, {4, 0, 0, A}}},
                 {}};
        auto P = [](Tex l, Tex r, int ch) {
            const uint16_t lv[3] = {l.r, l.g, l.b}, rv[3] = {r.r, r.g, r.b};
            const float x = float(lv[ch]);
            return (x + 0.5f * (float(rv[ch]) - x)) * scale();
        };
        for (int ch = 0; ch < 3; ++ch) {
            const float s7 = P(A, B, ch) + 0.5f * (P(C, D, ch) - P(A, B, ch));
            const float s0 = P(D, C, ch) + 0.5f * (P(B, A, ch) - P(D, C, ch));
            p.want[ch] = s7 + 0.5f * (s0 - s7);
        }
        p.want[3] = 1.0f;
        cases.push_back(p);
    }
    // 3D repeat with 257 / 258 in a wrapping row: scaled first (0x3B80C080); the same values in
    // an adjacent pair: blended first (0x3B80C081). Lane 3 far outside changes nothing.
    cases.push_back({{Kind::Image3d, k888, rep, {0.0f, 0.5625f, 0.5625f, -1e30f}, {{7, 4, 4, C}, {0, 4, 4, {258, 0, 0}}}},
                     {from_bits(0x3B80C080u), sc(258) + 0.5f * (0.0f - sc(258)), sc(12345) + 0.5f * (0.0f - sc(12345)), 1.0f}});
    cases.push_back({{Kind::Image3d, k888, ub, {4.0f, 5.5f, 2.5f, -100.0f}, {{3, 5, 2, {257, 0, 0}}, {4, 5, 2, {258, 0, 0}}}},
                     {from_bits(0x3B80C081u), 0.0f, 0.0f, 1.0f}});
    // 2D array, clamp to border at (3.5, 7.75, 0): texel (3, 7) of layer 0 only, T + 0.25 * (0 - T),
    // although row 0 of layer 1 lies right after row 7 in pitch terms.
    cases.push_back({{Kind::Array2d, k884, ub, {3.5f, 7.75f, 0.0f, kNaN}, {{3, 7, 0, A}, {3, 0, 1, B}}},
                     {a[0] + 0.25f * (0.0f - a[0]), a[1] + 0.25f * (0.0f - a[1]), a[2] + 0.25f * (0.0f - a[2]), 0.75f}});
    // 2D array, repeat at (0.0, 0.6, 1.0): rows 4 and 5 of layer 1, columns 7 and 0, each scaled.
    {
        Pinned p{{Kind::Array2d, k884, rep, {0.0f, 0.6f, 1.0f, kNaN}, {{7, 4, 1, A}, {0, 4, 1, B}, {7, 5, 1, C}, {0, 5, 1, D}}}, {}};
        const float wy = (8.0f * 0.6f + -0.5f) - 4.0f;
        const uint16_t v[4][3] = {{A.r, A.g, A.b}, {B.r, B.g, B.b}, {C.r, C.g, C.b}, {D.r, D.g, D.b}};
        for (int ch = 0; ch < 3; ++ch) {
            const float t = sc(v[0][ch]) + 0.5f * (sc(v[1][ch]) - sc(v[0][ch]));
            const float b = sc(v[2][ch]) + 0.5f * (sc(v[3][ch]) - sc(v[2][ch]));
            p.want[ch] = t + wy * (b - t);
        }
        p.want[3] = 1.0f;
        cases.push_back(p);
    }
    // 1D, x = 8.25: T(7) + 0.75 * (0 - T(7)); x = -0.25: 0 + 0.25 * (T(0) - 0).
    cases.push_back({{Kind::Image1d, {8, 1, 1}, ub, {8.25f, 0.0f, kNaN, kNaN}, {{7, 0, 0, A}}},
                     {a[0] + 0.75f * (0.0f - a[0]), a[1] + 0.75f * (0.0f - a[1]), a[2] + 0.75f * (0.0f - a[2]), 0.25f}});
    cases.push_back({{Kind::Image1d, {8, 1, 1}, ub, {-0.25f, kNaN, kNaN, kNaN}, {{0, 0, 0, A}}},
                     {0.25f * a[0], 0.25f * a[1], 0.25f * a[2], 0.25f}});
    // 1D, normalised x = 0.5: T(3) and T(4) blended on the stored values with w = 0.5.
    cases.push_back({{Kind::Image1d, {8, 1, 1}, nb, {0.5f, 0.5f, kNaN, kNaN}, {{3, 0, 0, C}, {4, 0, 0, {258, 259, 12346}}}},
                     {from_bits(0x3B80C081u), (258.0f + 0.5f * 1.0f) * scale(), (12345.0f + 0.5f * 1.0f) * scale(), 1.0f}});
    // 1D arrays: layer 3.5 reads layer 3, the normalised routine reads layer 2.0 as layer 2, a NaN
    // layer reads layer 3; lane 1 is ignored.
    cases.push_back({{Kind::Array1d, {8, 1, 4}, ub, {3.5f, kNaN, 3.5f, kNaN}, {{3, 0, 3, A}, {3, 0, 2, B}}},
                     {a[0], a[1], a[2], 1.0f}});
    cases.push_back({{Kind::Array1d, {8, 1, 4}, nb, {3.5f / 8, 7.0f, 2.0f, kNaN}, {{3, 0, 2, A}, {3, 0, 0, B}}},
                     {a[0], a[1], a[2], 1.0f}});
    cases.push_back({{Kind::Array1d, {8, 1, 4}, ub, {7.75f, -1.0f, kNaN, kNaN}, {{7, 0, 3, A}}},
                     {a[0] + 0.25f * (0.0f - a[0]), a[1] + 0.25f * (0.0f - a[1]), a[2] + 0.25f * (0.0f - a[2]), 0.75f}});
    for (const Pinned& p : cases) {
        // The model agrees with the hand value, and the library with both (texels checked too).
        auto value = [&](int32_t x, int32_t y, int32_t z) {
            for (const Pin& q : p.k.pins) {
                if (q.x == x && q.y == y && q.z == z) return q.t;
            }
            return hashed(x, y, z);
        };
        Model md{value, {}};
        const float c3[3] = {p.k.c[0], p.k.c[1], p.k.c[2]};
        ASSERT_EQ(bits_of(model_read(md, p.k.kind, p.k.s, c3, p.k.g)), bits_of(p.want)) << describe(p.k);
        check_case(p.k);
    }
}

}  // namespace
