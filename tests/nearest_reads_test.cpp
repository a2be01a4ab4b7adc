// One-work-item nearest reads at float coordinates (2D, 1D through the 2D routines, 3D, 2D arrays,
// 1D arrays through the array routines, all three result types) and the integer-coordinate reads
// of 2D arrays, called through the transposed table slots of every copy this processor runs.
#include <gtest/gtest.h>
#include <immintrin.h>

#include <array>
#include <bit>
#include <cinttypes>
#include <memory>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "nearest_reference.h"
#include "texel_reference.h"

namespace {

using namespace u16test;
using ref::Mode;
using ref::Sampler;
using Dim = ref::Shape;
using ref::Lanes;
namespace api = unorm16_rgbx;

// Both signs of the infinities, NaN, the largest float and the smallest subnormal are used below.
// The subnormal matters because -kDenorm is the nearest value under zero: clamp to border must
// treat it as outside, while address mode none and clamp to edge still read texel 0.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kMaxFloat = std::numeric_limits<float>::max();
constexpr float kDenorm = std::numeric_limits<float>::denorm_min();
constexpr int32_t kI32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t kI32Max = std::numeric_limits<int32_t>::max();

// Steps to the neighbouring representable float, so a test can sit exactly beside a boundary. The
// step works through zero and changes size with the magnitude: below(0.0f) is -kDenorm,
// below(1.0f) is 0.99999994f and above(-1.0f) is -0.99999994f.
float below(float v) { return std::nextafter(v, -kInf); }
float above(float v) { return std::nextafter(v, kInf); }

// ---------------------------------------------------------------------------------------------
// The routine families under test.
enum class Res { Float, Signed, Unsigned };

// Ties a block of the transposed table to the way it is called and judged. The slot of a read is
// block plus the sampler's index; res picks the function type and the expected pixel format, shape
// picks how the third lane is treated. A wrong res here would call a routine through the wrong
// function type.
struct Family {
    const char* name;
    std::size_t block;  // first slot in the transposed table
    Res res;
    Dim shape;
    bool oneD;  // a 1D image or 1D array lent the routine: height 1, y in [0, 1)
};

// The two 1D rows carry a 2D shape because the 2D routines serve them, so shape alone does not
// tell them apart and tests must also look at oneD. A family added here joins every
// float-coordinate test that loops over this table.
const Family kFamilies[] = {
    {"2d_ff", api::transposed_slots::kRead_2d_ff, Res::Float, Dim::Image2d, false},
    {"1d_ff", api::transposed_slots::kRead_1d_ff, Res::Float, Dim::Image2d, true},
    {"2d_if", api::transposed_slots::kRead_2d_if, Res::Signed, Dim::Image2d, false},
    {"2d_uf", api::transposed_slots::kRead_2d_uf, Res::Unsigned, Dim::Image2d, false},
    {"3d_ff", api::transposed_slots::kRead_3d_ff, Res::Float, Dim::Image3d, false},
    {"3d_if", api::transposed_slots::kRead_3d_if, Res::Signed, Dim::Image3d, false},
    {"3d_uf", api::transposed_slots::kRead_3d_uf, Res::Unsigned, Dim::Image3d, false},
    {"2d_arr_ff", api::transposed_slots::kRead_2d_arr_ff, Res::Float, Dim::Array2d, false},
    {"1d_arr_ff", api::transposed_slots::kRead_1d_arr_ff, Res::Float, Dim::Array2d, true},
    {"2d_arr_if", api::transposed_slots::kRead_2d_arr_if, Res::Signed, Dim::Array2d, false},
    {"2d_arr_uf", api::transposed_slots::kRead_2d_arr_uf, Res::Unsigned, Dim::Array2d, false},
};

// Repeat and mirrored repeat are listed with normalised coordinates only, which is why
// unnormalised rows of the axis table hold kNA in those two columns. The order here does not
// choose the slot; Sampler::index() does.
const Sampler kSamplers[] = {
    {Mode::None, false},  {Mode::Border, false}, {Mode::Edge, false},   {Mode::None, true},
    {Mode::Border, true}, {Mode::Edge, true},    {Mode::Repeat, true},  {Mode::Mirror, true},
};

// Arrays count as three-dimensional because their layers lie along z. make_image relies on this to
// keep depth and slice padding for arrays and to drop them for 2D images.
int dims_of(const Family& f) { return f.shape == Dim::Image2d ? 2 : 3; }
// Axes that go through the coordinate stage and may be varied freely.
int stage_axes(const Family& f) {
    // A 1D family varies x alone, since its y has to stay in [0, 1). For a 2D array the answer is
    // 2 although it takes three lanes: the layer is rounded and clamped instead of passing through
    // the address mode, so the coordinate limits do not apply to it.
    if (f.oneD) return 1;
    return f.shape == Dim::Image3d ? 3 : 2;
}

// Values for lanes that must not matter.
const float kJunk[] = {kNaN, -kNaN, kInf, -kInf, 1e30f, -1e30f, -1.0f, 2147483648.0f, -0.0f};
// The index wraps, so a running counter can be passed as it is. Nine consecutive values of k go
// through the whole list once.
float junk(unsigned k) { return kJunk[k % (sizeof kJunk / sizeof kJunk[0])]; }

// ---------------------------------------------------------------------------------------------
// Calls through the slots.
Lanes to_lanes(__m128 v) {
    // The copy keeps the bit patterns, so results are compared bit by bit: 0.0f and -0.0f count as
    // different, and equal NaN patterns count as equal.
    Lanes l;
    std::memcpy(l.data(), &v, 16);
    return l;
}
Lanes to_lanes(__m128i v) {
    Lanes l;
    std::memcpy(l.data(), &v, 16);
    return l;
}

// Calls one routine of one copy. The coordinates arrive as four lanes already filled by the
// caller, so this adds no junk and checks no limits; callers must have left out coordinates that
// break the caller's limit for the sampler.
Lanes call_float_coords(const Copy& c, const Family& f, Sampler s, const ImageDescriptor* d,
                        const float coord[4]) {
    // The pointer carries no type here, so the cast below is right only if f.res describes the
    // routine in this slot. Signed and unsigned results share one function type and differ only in
    // the block they come from.
    const void* fn = c.transposed[f.block + s.index()];
    const __m128 v = _mm_setr_ps(coord[0], coord[1], coord[2], coord[3]);
    if (f.res == Res::Float) return to_lanes(reinterpret_cast<api::ReadFloatAtFloatFn>(fn)(d, v));
    return to_lanes(reinterpret_cast<api::ReadIntAtFloatFn>(fn)(d, v));
}

// The four lanes a call receives: the used ones, junk elsewhere.
void fill_lanes(const Family& f, const float used[3], unsigned k, float out[4]) {
    // Lane 1 is always real, even for 1D families, because the 2D routine that serves them does
    // use y. Lane 2 is real for 3D images and arrays. The offset of 3 keeps the junk lanes of a 2D
    // read different: with k = 0, lane 2 is NaN and lane 3 is minus infinity.
    out[0] = used[0];
    out[1] = used[1];
    out[2] = f.shape == Dim::Image2d ? junk(k) : used[2];
    out[3] = junk(k + 3);
}

// ---------------------------------------------------------------------------------------------
// Expected values.
Lanes pixel_of(Res res, const ref::Texel& t) {
    // Signed and unsigned reads share one expected pixel, so the two kinds of routine must return
    // the same bits for the same texel.
    return res == Res::Float ? ref::float_result(t) : ref::int_result(t);
}

// A 2D image is built with depth 1, so for it this accepts z = 0 and nothing else. Padding at the
// end of rows and slices counts as outside.
bool inside(const Image& img, const ref::Index3& i) {
    const auto& s = img.shape();
    return i.x >= 0 && i.x < s.width && i.y >= 0 && i.y < s.height && i.z >= 0 && i.z < s.depth;
}

// Makes no range check. The index has to lie inside the image, which expected_pixel makes sure of
// first and which the loops over the shape give by construction.
ref::Texel texel_at(const Image& img, const ref::Index3& i) {
    return ref::load_texel(img.data() + img.offset(i.x, i.y, i.z));
}

// The pixel for a texel index or the border colour; nullopt if the index lies outside the image
// (the reference itself would then read outside, which the stage never allows where defined).
std::optional<Lanes> expected_pixel(const Image& img, Res res,
                                    const std::optional<ref::Index3>& i) {
    // An empty index is a valid answer, the border colour, so it yields a filled result. An empty
    // result therefore has one meaning, an index outside the image, and callers report that as a
    // failure instead of comparing.
    if (!i) return ref::border_result();
    if (!inside(img, *i)) return std::nullopt;
    return pixel_of(res, texel_at(img, *i));
}

// Bits are printed instead of numbers so that a mismatch between two NaNs, or between the two
// zeros, can be seen in the message.
std::string hex_lanes(const Lanes& l) {
    char b[64];
    std::snprintf(b, sizeof b, "%08x %08x %08x %08x", l[0], l[1], l[2], l[3]);
    return b;
}
// The %a format prints the exact value, so a coordinate one step off a boundary can be copied from
// a failure message back into a test. Decimal output could round 0.99999994 to 1.
std::string describe_coord(const float c[4]) {
    char b[160];
    std::snprintf(b, sizeof b, "(%a, %a, %a | lane3 %a)", c[0], c[1], c[2], c[3]);
    return b;
}
// The slot number is worked out the same way as in call_float_coords and the two must stay in
// step, or the message would name a routine that was not called.
std::string describe(const Copy& c, const Family& f, Sampler s, const Image& img,
                     const float coord[4]) {
    const auto& sh = img.shape();
    char b[96];
    std::snprintf(b, sizeof b, "%s %s slot %zu (sampler %u) image %dx%dx%d at ", c.isa, f.name,
                  f.block + s.index(), s.index(), sh.width, sh.height, sh.depth);
    return b + describe_coord(coord);
}

Dim ref_shape(const Family& f) { return f.shape; }

// Compares one read with the reference. Returns false on mismatch.
bool check_read(const Copy& c, const Family& f, Sampler s, Image& img, const float used[3],
                unsigned k, int junkProfile = 0) {
    // The expected pixel takes nothing but the size from this descriptor, so the junk profile
    // varies what the routine is handed without changing the answer that is owed.
    const ImageDescriptor* d = img.descriptor(junkProfile);
    float coord[4];
    fill_lanes(f, used, k, coord);
    // The reference gets the bare coordinates while the routine gets the lanes with junk in them.
    // A routine that looks at an unused lane therefore disagrees with the reference.
    const auto idx = ref::nearest_texel(s, ref_shape(f), used, d->size);
    const auto want = expected_pixel(img, f.res, idx);
    // A missing expectation means the reference went wrong, not the routine, so it is reported
    // with its own text and the routine is not called.
    if (!want) {
        ADD_FAILURE() << "reference index outside the image: " << describe(c, f, s, img, coord);
        return false;
    }
    const Lanes got = call_float_coords(c, f, s, d, coord);
    if (got != *want) {
        ADD_FAILURE() << describe(c, f, s, img, coord) << "\n  want " << hex_lanes(*want)
                      << "\n  got  " << hex_lanes(got);
        return false;
    }
    return true;
}

// Shrinks the requested extents to what the family can have, so tests pass the same sizes for all
// families. Asking for 5 x 4 x 3 gives 5 x 1 x 1 for a 1D image, 5 x 4 x 1 for a 2D image, 5 x 1 x
// 3 for a 1D array and the full size for the rest. Tests that compute indices must allow for this.
std::unique_ptr<Image> make_image(const Family& f, int w, int h, int depth, Guard g,
                                  uint64_t seed, int rowPad = 0, int slicePad = 0) {
    u16test::Shape shape;
    shape.width = w;
    shape.height = f.oneD ? 1 : h;
    shape.depth = dims_of(f) == 2 ? 1 : depth;
    shape.rowPad = rowPad;
    shape.slicePad = dims_of(f) == 3 ? slicePad : 0;
    auto img = std::make_unique<Image>(shape, g, dims_of(f));
    // The same seed has to give the same texels for a failure to be repeatable, which is why
    // callers pass fixed or seeded values.
    img->fill_random(seed);
    return img;
}

// Texel (x, y, z) stores (7x + 1, 11y + 2, 13z + 3): every texel of a small image differs.
void fill_unique(Image& img) {
    const auto& s = img.shape();
    // Each axis has a channel of its own, so a wrong pixel tells which axis went wrong. In a 3 x 2
    // x 2 image the last texel (2, 1, 1) holds (15, 13, 16). The casts keep 16 bits, so texels
    // would start to repeat along an axis if the image were very large.
    for (int z = 0; z < s.depth; ++z)
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                ref::store_texel(img.data() + img.offset(x, y, z),
                                 ref::Texel{static_cast<uint16_t>(7 * x + 1),
                                            static_cast<uint16_t>(11 * y + 2),
                                            static_cast<uint16_t>(13 * z + 3)});
}

// The parameter is one copy of the routines, so each TEST_P below runs once for every copy the
// instantiation at the end supplies.
class NearestReads : public ::testing::TestWithParam<Copy> {};

// ---------------------------------------------------------------------------------------------
// Per-axis edge tables: the index each address mode gives on one axis of extent n.
constexpr int32_t kLimit = 1000;  // caller's limit: no result owed
// Both markers are larger than any index in the table, whose largest extent is 4, and kOut is
// negative, so none of the three can be taken for a real index.
constexpr int32_t kNA = 1001;     // setting does not exist or the row does not state it
constexpr int32_t kOut = -1;      // clamp to border: outside, border colour

struct AxisRow {
    float n;
    bool normalized;
    float s;
    int32_t none, border, edge, repeat, mirror;
};

// Worked by hand for N = 4, s = -0.75: repeat takes -0.75 - floor(-0.75) = 0.25, times 4 is texel
// 1; mirrored repeat takes the distance to the nearest even whole number, 0.75, times 4 is texel
// 3. Just under zero, -2^-24 repeats to 0.99999994 and texel 3, but for -2^-25 the sum rounds to
// 1.0f, giving 4, which wraps to texel 0. New rows must keep to extents 1, 3 and 4, or
// AxisEdgeTables passes over them.
const AxisRow kAxisRows[] = {
    // Unnormalised, N = 4.
    {4, false, -kInf, kLimit, kOut, 0, kNA, kNA},
    {4, false, -1.0f, kLimit, kOut, 0, kNA, kNA},
    {4, false, -0.99999994f, 0, kOut, 0, kNA, kNA},
    {4, false, -0.5f, 0, kOut, 0, kNA, kNA},
    {4, false, -0.0f, 0, 0, 0, kNA, kNA},
    {4, false, 0.0f, 0, 0, 0, kNA, kNA},
    {4, false, 0.5f, 0, 0, 0, kNA, kNA},
    {4, false, 2.999f, 2, 2, 2, kNA, kNA},
    {4, false, 3.0f, 3, 3, 3, kNA, kNA},
    {4, false, 3.9999998f, 3, 3, 3, kNA, kNA},
    {4, false, 4.0f, 3, kOut, 3, kNA, kNA},
    {4, false, 4.5f, 3, kOut, 3, kNA, kNA},
    {4, false, kInf, 3, kOut, 3, kNA, kNA},
    {4, false, kNaN, 3, kOut, 3, kNA, kNA},
    {4, false, -kNaN, 3, kOut, 3, kNA, kNA},
    // Normalised, N = 4.
    {4, true, -0.25f, kLimit, kOut, 0, 3, 1},
    {4, true, -0.1f, 0, kOut, 0, kNA, kNA},
    {4, true, 0.74f, 2, 2, 2, kNA, kNA},
    {4, true, 0.75f, 3, 3, 3, kNA, kNA},
    {4, true, 0.99999994f, 3, 3, 3, kNA, kNA},
    {4, true, 1.0f, 3, kOut, 3, 0, 3},
    {4, true, 1.1f, 3, kOut, 3, kNA, kNA},
    {4, true, kInf, 3, kOut, 3, kLimit, kLimit},
    {4, true, -kInf, kLimit, kOut, 0, kLimit, kLimit},
    {4, true, kNaN, 3, kOut, 3, kLimit, kLimit},
    // Repeat and mirrored repeat, N = 4.
    {4, true, -3.0f, kNA, kNA, kNA, 0, 3},
    {4, true, -2.0f, kNA, kNA, kNA, 0, 0},
    {4, true, -1.5f, kNA, kNA, kNA, 2, 2},
    {4, true, -1.0f, kNA, kNA, kNA, 0, 3},
    {4, true, -0.75f, kNA, kNA, kNA, 1, 3},
    {4, true, -0x1p-24f, kNA, kNA, kNA, 3, 0},
    {4, true, -0x1p-25f, kNA, kNA, kNA, 0, 0},
    {4, true, -0.0f, 0, 0, 0, 0, 0},
    {4, true, 0.0f, 0, 0, 0, 0, 0},
    {4, true, 0.25f, kNA, kNA, kNA, 1, 1},
    {4, true, 0.5f, kNA, kNA, kNA, 2, 2},
    {4, true, 0.999f, kNA, kNA, kNA, 3, 3},
    {4, true, 1.25f, kNA, kNA, kNA, 1, 3},
    {4, true, 1.5f, kNA, kNA, kNA, 2, 2},
    {4, true, 2.0f, kNA, kNA, kNA, 0, 0},
    {4, true, 2.5f, kNA, kNA, kNA, 2, 2},
    {4, true, 3.0f, kNA, kNA, kNA, 0, 3},
    {4, true, 8388609.0f, kNA, kNA, kNA, 0, 3},
    {4, true, 0x1p30f, kNA, kNA, kNA, 0, 0},
    // Decided beyond the ranges of the emulated rounding: whole numbers stay whole in every copy.
    {4, true, 0x1p31f, kNA, kNA, kNA, 0, 0},
    {4, true, -0x1p31f, kNA, kNA, kNA, 0, 0},
    {4, true, 0x1p32f, kNA, kNA, kNA, 0, 0},
    {4, true, -0x1p33f, kNA, kNA, kNA, 0, 0},
    {4, true, kMaxFloat, 3, kOut, 3, 0, 0},
    {4, true, -kMaxFloat, kLimit, kOut, 0, 0, 0},
    {4, true, kDenorm, 0, 0, 0, 0, 0},
    {4, true, -kDenorm, 0, kOut, 0, 0, 0},
    // Unnormalised, extent 3.
    {3, false, -kInf, kLimit, kOut, 0, kNA, kNA},
    {3, false, -1.0f, kLimit, kOut, 0, kNA, kNA},
    {3, false, -0.99999994f, 0, kOut, 0, kNA, kNA},
    {3, false, -0.5f, 0, kOut, 0, kNA, kNA},
    {3, false, -0.0f, 0, 0, 0, kNA, kNA},
    {3, false, 0.5f, 0, 0, 0, kNA, kNA},
    {3, false, 1.0f, 1, 1, 1, kNA, kNA},
    {3, false, 2.9999998f, 2, 2, 2, kNA, kNA},
    {3, false, 3.0f, 2, kOut, 2, kNA, kNA},
    {3, false, kInf, 2, kOut, 2, kNA, kNA},
    {3, false, kNaN, 2, kOut, 2, kNA, kNA},
    {3, false, 0x1p31f, 2, kOut, 2, kNA, kNA},
    {3, false, -0x1p31f, kLimit, kOut, 0, kNA, kNA},
    // Normalised, extent 3.
    {3, true, -1.0f, kLimit, kOut, 0, 0, 2},
    {3, true, -0.5f, kLimit, kOut, 0, 1, 1},
    {3, true, -0x1p-24f, 0, kOut, 0, 2, 0},
    {3, true, -0x1p-25f, 0, kOut, 0, 0, 0},
    {3, true, 0.0f, 0, 0, 0, 0, 0},
    {3, true, 0.5f, 1, 1, 1, 1, 1},
    {3, true, 0.6666667f, 2, 2, 2, 2, 2},
    {3, true, 0.99999994f, 2, 2, 2, 2, 2},
    {3, true, 1.0f, 2, kOut, 2, 0, 2},
    {3, true, 1.5f, 2, kOut, 2, 1, 1},
    {3, true, 2.0f, 2, kOut, 2, 0, 0},
    {3, true, kNaN, 2, kOut, 2, kLimit, kLimit},
    // One texel wide: every in-contract coordinate reads texel 0.
    {1, false, -0.99999994f, 0, kOut, 0, kNA, kNA},
    {1, false, -0.0f, 0, 0, 0, kNA, kNA},
    {1, false, 0.99999994f, 0, 0, 0, kNA, kNA},
    {1, false, 1.0f, 0, kOut, 0, kNA, kNA},
    {1, false, 1e30f, 0, kOut, 0, kNA, kNA},
    {1, false, -1e30f, kLimit, kOut, 0, kNA, kNA},
    {1, false, kNaN, 0, kOut, 0, kNA, kNA},
    {1, true, -0.5f, 0, kOut, 0, 0, 0},
    {1, true, -0.0f, 0, 0, 0, 0, 0},
    {1, true, 0.5f, 0, 0, 0, 0, 0},
    {1, true, 1.0f, 0, kOut, 0, 0, 0},
    {1, true, 2.5f, 0, kOut, 0, 0, 0},
    {1, true, -7.25f, kLimit, kOut, 0, 0, 0},
    {1, true, 0x1p40f, 0, kOut, 0, 0, 0},
    {1, true, kInf, 0, kOut, 0, kLimit, kLimit},
};

int32_t row_expect(const AxisRow& r, Mode m) {
    switch (m) {
        case Mode::None: return r.none;
        case Mode::Border: return r.border;
        case Mode::Edge: return r.edge;
        case Mode::Repeat: return r.repeat;
        case Mode::Mirror: return r.mirror;
    }
    // Reached only for a mode outside the five cases. Returning kNA makes the tests skip such a
    // row instead of checking against an invented index.
    return kNA;
}

// The reference itself agrees with the tables.
TEST(NearestReference, MatchesAxisTables) {
    for (const AxisRow& r : kAxisRows) {
        for (Sampler s : kSamplers) {
            // A row states results for one kind of coordinate, so samplers of the other kind have
            // nothing to compare with.
            if (s.normalized != r.normalized) continue;
            const int32_t want = row_expect(r, s.mode);
            if (want == kNA || want == kLimit) continue;
            const int32_t got = ref::nearest_axis(s, r.s, r.n);
            // The reference signals outside by a negative index, and only the sign is checked.
            // Every other expectation must match exactly.
            if (want == kOut)
                EXPECT_LT(got, 0) << "sampler " << s.index() << " s=" << r.s << " n=" << r.n;
            else
                EXPECT_EQ(got, want) << "sampler " << s.index() << " s=" << r.s << " n=" << r.n;
        }
    }
}

// Every axis of every family, every sampler, through the slots, one axis from the tables and the
// others at a fixed inside coordinate.
TEST_P(NearestReads, AxisEdgeTables) {
    const Copy& c = GetParam();
    // Counts calls over the whole test and drives the junk lanes, the descriptor profile, the
    // guard side and the image seed, so these vary without extra loops.
    unsigned k = 0;
    for (const Family& f : kFamilies) {
        for (int axis = 0; axis < stage_axes(f); ++axis) {
            // These are exactly the extents that appear in kAxisRows. An extent added to the table
            // has to be added here too.
            for (float n : {1.0f, 3.0f, 4.0f}) {
                // The axes not under test get at least 2 texels, so that reading index 1 on them
                // differs from reading index 0. make_image then cuts them down for families that
                // lack the axis.
                int ext[3] = {3, 2, 2};
                ext[axis] = static_cast<int>(n);
                auto img = make_image(f, ext[0], ext[1], ext[2], k % 2 ? Guard::After : Guard::Before,
                                      0x1000 + k);
                for (const AxisRow& r : kAxisRows) {
                    if (r.n != n) continue;
                    for (Sampler s : kSamplers) {
                        if (s.normalized != r.normalized) continue;
                        const int32_t want = row_expect(r, s.mode);
                        if (want == kNA || want == kLimit) continue;
                        // Other axes: texel 1 of 3 or 2 (unnormalised 1.25, normalised 0.5 / 0.75);
                        // y of a 1D family is 0.5 of its one row; the array layer is 1.
                        float used[3] = {s.normalized ? 0.5f : 1.25f, s.normalized ? 0.75f : 1.25f,
                                         s.normalized ? 0.75f : 1.25f};
                        // The fixed coordinates lead to texel 1: 1.25 falls in texel 1 directly,
                        // 0.5 x 3 = 1.5 and 0.75 x 2 = 1.5 do so after scaling. A 2D image has one
                        // slice, hence z = 0 there.
                        ref::Index3 idx{1, 1, f.shape == Dim::Image2d ? 0 : 1};
                        if (f.oneD) {
                            used[1] = 0.5f;
                            idx.y = 0;
                        }
                        // The layer is a plain number even under a normalised sampler, so it is
                        // 1.0 and not 0.75. Layer 1 exists because the depth asked for is 2.
                        if (f.shape == Dim::Array2d) used[2] = 1.0f;
                        // Has to follow the defaults above, since it replaces the one for the axis
                        // under test. It cannot undo the fixed y of a 1D family, because such a
                        // family tests axis 0 alone.
                        used[axis] = r.s;
                        std::optional<ref::Index3> texel;
                        // One axis outside is enough to make the whole read a border read, so the
                        // index stays empty whatever the other axes say.
                        if (want != kOut) {
                            (axis == 0 ? idx.x : axis == 1 ? idx.y : idx.z) = want;
                            texel = idx;
                        }
                        const auto wantPixel = expected_pixel(*img, f.res, texel);
                        // Guards the dereference below. It fails if a table row names an index
                        // that the image does not have.
                        ASSERT_TRUE(wantPixel);
                        float coord[4];
                        fill_lanes(f, used, k++, coord);
                        const ImageDescriptor* d = img->descriptor(static_cast<int>(k % kJunkProfiles));
                        const Lanes got = call_float_coords(c, f, s, d, coord);
                        EXPECT_EQ(got, *wantPixel)
                            << describe(c, f, s, *img, coord) << " axis " << axis << " want index "
                            << want << "\n  want " << hex_lanes(*wantPixel) << "\n  got  "
                            << hex_lanes(got);
                    }
                }
            }
        }
    }
}

// Around 0 and N on every axis, extents from 1 to beyond 2^12, against the reference.
TEST_P(NearestReads, AroundZeroAndFarEdge) {
    const Copy& c = GetParam();
    unsigned k = 0;
    for (const Family& f : kFamilies) {
        // Small extents, a power of two, and extents whose reciprocal is not exact, where scaling
        // a normalised coordinate rounds. With 4097 a step of one float near the far edge is much
        // coarser than near zero.
        for (int n : {1, 2, 3, 5, 8, 255, 4097}) {
            for (int axis = 0; axis < stage_axes(f); ++axis) {
                int ext[3] = {2, 3, 2};
                ext[axis] = n;
                auto img = make_image(f, ext[0], ext[1], ext[2], axis % 2 ? Guard::Before : Guard::After,
                                      0x2000 + n * 7 + axis);
                const float fn = static_cast<float>(n);
                // One list serves both kinds of coordinate. For n = 5, below(5.0f) is the last
                // unnormalised position inside, and 4/5 = 0.8 is where the last texel begins in
                // normalised terms. For n = 1 several entries coincide, which merely repeats a
                // check.
                std::vector<float> vals = {0.0f, -0.0f, kDenorm, -kDenorm, 0x1p-30f, -0x1p-30f,
                                           below(1.0f), 1.0f, above(1.0f), 0.5f,
                                           below(fn), fn, above(fn), fn - 0.5f, fn - 1.0f,
                                           below(fn - 1.0f), above(fn - 1.0f), fn + 0.5f,
                                           -0.5f, above(-1.0f), 1.0f / fn, below(1.0f / fn),
                                           above(1.0f / fn), (fn - 1.0f) / fn, below((fn - 1.0f) / fn),
                                           above((fn - 1.0f) / fn), below(2.0f), 2.0f, above(-2.0f)};
                for (Sampler s : kSamplers) {
                    for (float v : vals) {
                        // A quarter is inside texel 0 on the other axes for both kinds of
                        // coordinate: 0.25 directly, and 0.25 x 2 = 0.5 or 0.25 x 3 = 0.75 after
                        // scaling.
                        float used[3] = {0.25f, 0.25f, 0.25f};
                        if (f.shape == Dim::Array2d) used[2] = 1.0f;
                        used[axis] = v;
                        // No result is owed beyond the caller's limit, for example address mode
                        // none with above(-2.0f) unnormalised, so those values must not reach the
                        // routine.
                        if (!ref::within_limits(s, v, fn)) continue;
                        // The returned flag can be dropped because check_read has already recorded
                        // the failure.
                        check_read(c, f, s, *img, used, k, static_cast<int>(k % kJunkProfiles)); ++k;
                    }
                }
            }
        }
    }
}

// Lanes that no result depends on (2D: lanes 2 and 3; others: lane 3) never change a result.
TEST_P(NearestReads, UnusedLanesDoNotMatter) {
    const Copy& c = GetParam();
    Rng rng(77);
    for (const Family& f : kFamilies) {
        auto img = make_image(f, 5, 4, 3, Guard::After, 0x3000);
        for (Sampler s : kSamplers) {
            for (int t = 0; t < 40; ++t) {
                // Quarter steps in and around a 5 x 4 x 3 image. Under a normalised sampler the
                // same numbers reach several image widths out, which exercises the wrapping modes.
                // A 1D family keeps y at 0, inside its single row.
                const float used[4] = {static_cast<float>(rng.range(-4, 24)) / 4.0f,
                                       f.oneD ? 0.0f : static_cast<float>(rng.range(-4, 24)) / 4.0f,
                                       static_cast<float>(rng.range(-2, 14)) / 4.0f, 0.0f};
                // The baseline has zeros in the lanes that must not matter. It is compared with
                // the same read carrying junk there, so this test needs no model of the right
                // pixel.
                float base[4] = {used[0], used[1], f.shape == Dim::Image2d ? 0.0f : used[2], 0.0f};
                // Must come before the first call: beyond the caller's limit the results owe
                // nothing and need not even agree with each other.
                if (!ref::within_limits(s, used[0], 5.0f) || !ref::within_limits(s, used[1], 4.0f) ||
                    !ref::within_limits(s, used[2], 3.0f))
                    continue;
                const Lanes ref0 = call_float_coords(c, f, s, img->descriptor(3), base);
                // Nine rounds match the nine junk values, so each of them appears once in every
                // unused lane. The descriptor profile changes along with them and must not show in
                // the result either.
                for (unsigned j = 0; j < 9; ++j) {
                    float coord[4];
                    fill_lanes(f, used, j, coord);
                    const Lanes got = call_float_coords(c, f, s, img->descriptor(static_cast<int>(j % kJunkProfiles)), coord);
                    EXPECT_EQ(got, ref0) << describe(c, f, s, *img, coord);
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Layer selection.
struct LayerRow {
    // The layer expected for coordinate z in an array of four layers. Other layer counts need
    // their own expectation; the test below works out the one for a single layer itself.
    float z;
    int32_t layer;
};
const LayerRow kLayerRows[] = {
    {-kInf, 0},        {-1.0e10f, 0},      {-1.5f, 0},        {-0.6f, 0},          {-0.5f, 0},
    {-0.0f, 0},        {0.0f, 0},          {0.49999997f, 0},  {0.5f, 0},           {0.6f, 1},
    {1.4999999f, 1},   {1.5f, 2},          {2.5f, 2},         {2.5000002f, 3},     {3.5f, 3},
    {100.0f, 3},       {8388609.0f, 3},    {0x1p31f, 3},      {1.0e10f, 3},        {kInf, 3},
    {kNaN, 3},         {-kNaN, 3},         {std::bit_cast<float>(0x7F800001u), 3},
    {std::bit_cast<float>(0xFFC12345u), 3}, {-kDenorm, 0},    {kDenorm, 0},        {-3.0f, 0},
    {2.0f, 2},         {5.0f, 3},          {-7.0f, 0},        {-0x1p31f, 0},       {-kMaxFloat, 0},
    {kMaxFloat, 3},    {1.5000001f, 2},    {0.50000006f, 1},  {-0.49999997f, 0},
};

TEST(NearestReference, MatchesLayerTable) {
    for (const LayerRow& r : kLayerRows) EXPECT_EQ(ref::select_layer(r.z, 4.0f), r.layer) << r.z;
}

TEST_P(NearestReads, LayerSelection) {
    const Copy& c = GetParam();
    unsigned k = 0;
    for (const Family& f : kFamilies) {
        if (f.shape != Dim::Array2d) continue;
        // With a single layer every z, NaN and infinities included, has to select layer 0.
        for (int layers : {4, 1}) {
            auto img = make_image(f, 3, 2, layers, Guard::After, 0x4000 + layers);
            for (Sampler s : kSamplers) {
                for (const LayerRow& r : kLayerRows) {
                    // x and y inside; the layer is never normalised, wrapped or a border decision.
                    const float used[3] = {s.normalized ? 0.5f : 1.5f, f.oneD ? 0.5f : (s.normalized ? 0.75f : 1.5f), r.z};
                    // x lands in texel 1 of 3 and y in row 1 of 2, both from 1.5 after any
                    // scaling. A 1D array has row 0 alone.
                    const ref::Index3 idx{1, f.oneD ? 0 : 1, layers == 1 ? 0 : r.layer};
                    const auto want = expected_pixel(*img, f.res, idx);
                    float coord[4];
                    fill_lanes(f, used, k++, coord);
                    const Lanes got = call_float_coords(c, f, s, img->descriptor(static_cast<int>(k % kJunkProfiles)), coord);
                    EXPECT_EQ(got, *want) << describe(c, f, s, *img, coord) << " want layer " << idx.z;
                }
                // x or y outside under clamp to border: border colour whatever the layer.
                if (s.mode == Mode::Border) {
                    for (const LayerRow& r : kLayerRows) {
                        // The bound comes to 2 for plain and 1D arrays alike, so x and y are each
                        // pushed outside in turn. For a 1D array this reaches y, which stage_axes
                        // leaves out.
                        for (int axis = 0; axis < stage_axes(f) + (f.oneD ? 1 : 0); ++axis) {
                            float used[3] = {0.0f, 0.0f, r.z};
                            // x sits exactly on the far edge, 3.0 or 1.0 when normalised, which is
                            // the first value outside. y goes below zero. The other one stays at
                            // 0, inside, so a single axis decides.
                            used[axis] = axis == 0 ? (s.normalized ? 1.0f : 3.0f) : -0.5f;
                            float coord[4];
                            fill_lanes(f, used, k++, coord);
                            const Lanes got = call_float_coords(c, f, s, img->descriptor(0), coord);
                            EXPECT_EQ(got, ref::border_result()) << describe(c, f, s, *img, coord);
                        }
                    }
                }
            }
        }
    }
}

// 1D images and 1D arrays through blocks 0 and 1792: height 1, every y in [0, 1) reads row 0;
// under clamp to border a y outside [0, 1) gives the border colour even with x inside.
TEST_P(NearestReads, OneDimensionalThroughLentBlocks) {
    const Copy& c = GetParam();
    unsigned k = 0;
    for (const Family& f : kFamilies) {
        if (!f.oneD) continue;
        auto img = make_image(f, 7, 1, 3, Guard::After, 0x5000);
        for (Sampler s : kSamplers) {
            // The smallest and largest values of [0, 1) are included, and -0.0f, which must count
            // as inside even under clamp to border.
            for (float y : {0.0f, -0.0f, kDenorm, 0x1p-24f, 0.25f, 0.5f, 0.99999994f}) {
                const std::vector<float> xs = s.normalized
                                                  ? std::vector<float>{0.0f, 0.3f, 0.5f, 0.7f, 0.99f, 0.99999994f}
                                                  : std::vector<float>{0.0f, 0.3f, 0.5f, 3.25f, 6.5f, 6.99f};
                for (float x : xs) {
                    // Layer 2 is the last of the three in the 1D array. For the 1D image this lane
                    // is replaced by junk before the call.
                    const float used[3] = {x, y, 2.0f};
                    const auto idx = ref::nearest_texel(s, f.shape, used, img->descriptor()->size);
                    // Needed before idx is dereferenced. An empty index here would mean the
                    // reference put an inside coordinate on the border.
                    ASSERT_TRUE(idx);
                    EXPECT_EQ(idx->y, 0);
                    check_read(c, f, s, *img, used, k++);
                }
            }
            if (s.mode == Mode::Border) {
                for (float y : {1.0f, -kDenorm, -0.5f, 1.5f, kNaN, kInf}) {
                    // One seventh is inside on x for both kinds of coordinate, so nothing but y
                    // can bring about the border colour.
                    const float used[3] = {1.0f / 7.0f, y, 1.0f};
                    float coord[4];
                    fill_lanes(f, used, k++, coord);
                    EXPECT_EQ(call_float_coords(c, f, s, img->descriptor(), coord), ref::border_result())
                        << describe(c, f, s, *img, coord);
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Seeded random inputs against the reference.
float random_coord(Rng& rng, Sampler s, float n) {
    // Turns a position relative to the image into the sampler's units: 1 spans the image when
    // normalised, n spans it otherwise.
    const float scale = s.normalized ? 1.0f : n;
    switch (rng.range(0, 9)) {
        case 0:  // anywhere in and around the image
        case 1:
        // The quotient runs from -2 to 2, so the result lies between -2.5 and 3.5 image widths.
        // Three of the ten cases lead here, which keeps many samples near the image.
        case 2: return (static_cast<float>(rng.range(-1 << 20, 1 << 20)) / (1 << 19) * 1.5f + 0.5f) * scale;
        case 3:  // texel boundaries and centres
            // Works in eighths of a texel, from one texel before the image to one after it.
            // Multiples of 8 are texel boundaries and 4 more than that is a centre: for n = 4
            // unnormalised, 12 / 8 = 1.5 is the centre of texel 1.
            return static_cast<float>(rng.range(-8, 8 * static_cast<int>(n) + 8)) / (s.normalized ? 8.0f * n : 8.0f);
        case 4: {  // a few ulps off 0, 1 or N
            const float anchors[] = {0.0f, 1.0f, n, -1.0f, 2.0f, n - 1.0f, 0.5f};
            float v = anchors[rng.range(0, 6)];
            // Walks |i| representable steps, upwards for a positive i and downwards for a negative
            // one, bringing i one closer to zero each time. With i = -2 and v = 1.0f the result is
            // two floats below 1.
            for (int i = rng.range(-3, 3); i != 0; i += i > 0 ? -1 : 1) v = i > 0 ? above(v) : below(v);
            return v;
        }
        case 5: {  // any finite bit pattern
            float v;
            // Draws again while the bits spell an infinity or NaN. Those come from the case with
            // the special values.
            do v = from_bits(rng.u32()); while (!std::isfinite(v));
            return v;
        }
        case 6: {  // huge magnitudes, around the 2^23 .. 2^33 boundaries
            const int e = rng.range(22, 34);
            // Moves off the power of two by multiples of the float spacing there: at e = 33 the
            // step is 2^10 = 1024. Below 2^23, where the spacing is under 1, the step is held at 1
            // so the value stays whole.
            float v = std::ldexp(1.0f, e) + static_cast<float>(rng.range(-3, 3)) * std::ldexp(1.0f, std::max(0, e - 23));
            return rng.chance(50) ? -v : v;
        }
        case 7: {  // wide range of exponents
            // A random 23-bit number scaled by a random power of two, which covers values from
            // 2^-60 up to about 2^63.
            const float v = std::ldexp(static_cast<float>(rng.range(1, 1 << 23)), rng.range(-60, 40));
            return rng.chance(50) ? -v : v;
        }
        case 8: {
            const float sp[] = {kNaN, -kNaN, kInf, -kInf, 0.0f, -0.0f, kMaxFloat, -kMaxFloat, kDenorm, -kDenorm};
            return sp[rng.range(0, 9)];
        }
        default: return static_cast<float>(rng.range(-3, 5)) * 0.5f;
    }
}

TEST_P(NearestReads, RandomAgainstReference) {
    const Copy& c = GetParam();
    // The fixed seed is set anew for each copy, so a failure comes back on the next run.
    Rng rng(0xC0FFEE);
    unsigned k = 0;
    for (const Family& f : kFamilies) {
        for (int im = 0; im < 6; ++im) {
            // The first five images are small, so edges are hit often. The last may be up to 300
            // texels wide, where an error in scaling has room to move the index.
            const bool wide = im == 5;
            auto img = make_image(f, rng.range(1, wide ? 300 : 9), rng.range(1, wide ? 40 : 9),
                                  rng.range(1, wide ? 20 : 6), im % 2 ? Guard::After : Guard::Before,
                                  rng.next(), rng.range(0, 1) * 2 * rng.range(0, 5), rng.range(0, 3) * 6);
            const float* size = img->descriptor()->size;
            for (Sampler s : kSamplers) {
                int failures = 0;
                // Stops after five mismatches for this sampler and image, because one wrong
                // routine would otherwise flood the log.
                for (int t = 0; t < 400 && failures < 5; ++t) {
                    float used[3];
                    bool ok = true;
                    for (int a = 0; a < 3; ++a) {
                        // The layer of an array does not scale with the image, so it uses a
                        // nominal extent of 4. For a 2D image the value drawn here is overwritten
                        // with junk later, but drawing it keeps the loop the same for all
                        // families.
                        used[a] = random_coord(rng, s, a < 2 || f.shape == Dim::Image3d ? size[a] : 4.0f);
                    }
                    // Dividing by 1001 keeps y below 1 even for the largest draw, so it stays in
                    // the single row.
                    if (f.oneD) used[1] = static_cast<float>(rng.range(0, 1000)) / 1001.0f;
                    // Half of the layers are redrawn in quarter steps from about -1 to one past
                    // the depth, which brings in ties such as 1.5 that the general generator
                    // rarely gives.
                    if (f.shape == Dim::Array2d && rng.chance(50))
                        used[2] = static_cast<float>(rng.range(-4, 4 * img->shape().depth + 4)) / 4.0f;
                    // Layers are left out of the check on purpose: any value is allowed there,
                    // since it is clamped.
                    for (int a = 0; a < stage_axes(f); ++a) ok &= ref::within_limits(s, used[a], size[a]);
                    if (!ok) continue;
                    const bool good = check_read(c, f, s, *img, used, k, static_cast<int>(k % kJunkProfiles));
                    ++k;
                    if (!good) ++failures;
                }
            }
        }
    }
}

// The copies agree with each other for every finite input, huge magnitudes included (no model).
TEST(NearestReadsAcrossCopies, AgreeOnFiniteInputs) {
    const auto& copies = runnable_copies();
    // The first copy is the baseline below, so there has to be one. With a single copy the
    // comparison loop has nothing to do and the test passes.
    ASSERT_FALSE(copies.empty());
    Rng rng(0xA11CE);
    for (const Family& f : kFamilies) {
        auto img = make_image(f, 7, 5, 6, Guard::After, 0x6000);
        const ImageDescriptor* d = img->descriptor(1);
        for (Sampler s : kSamplers) {
            int failures = 0;
            for (int t = 0; t < 3000 && failures < 5; ++t) {
                float used[3];
                for (int a = 0; a < 3; ++a) {
                    // Redraws until the value is finite, because this test claims agreement for
                    // finite inputs alone. Lanes that are not image axes borrow the width as their
                    // scale.
                    do used[a] = random_coord(rng, s, d->size[a < 2 || f.shape == Dim::Image3d ? a : 0]);
                    while (!std::isfinite(used[a]));
                }
                if (f.oneD) used[1] = 0.0f;
                bool ok = true;
                for (int a = 0; a < stage_axes(f); ++a) ok &= ref::within_limits(s, used[a], d->size[a]);
                if (!ok) continue;
                float coord[4];
                fill_lanes(f, used, static_cast<unsigned>(t), coord);
                // Copy 0 is a yardstick, not the truth: a mismatch shows that two copies differ
                // but not which of them is wrong. A mistake shared by all copies is left to the
                // tests against the reference.
                const Lanes first = call_float_coords(copies[0], f, s, d, coord);
                for (std::size_t i = 1; i < copies.size(); ++i) {
                    const Lanes other = call_float_coords(copies[i], f, s, d, coord);
                    if (other != first) {
                        ++failures;
                        ADD_FAILURE() << describe(copies[i], f, s, *img, coord) << " differs from "
                                      << copies[0].isa << "\n  " << copies[0].isa << " "
                                      << hex_lanes(first) << "\n  " << copies[i].isa << " "
                                      << hex_lanes(other);
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Guard pages: images ending right before and starting right after a PROT_NONE page, read with
// NaN, infinite, huge and tiny coordinates. Calls run in a child (a fault is reported, not fatal);
// the parent then checks every result: exact where the stage owes a result, otherwise (repeat and
// mirrored repeat at NaN and infinities) some texel of the image.
const float kHostile[] = {kNaN,     -kNaN,    kInf,      -kInf,     1e30f,      -1e30f,
                          0x1p31f,  -0x1p31f, 0x1p32f,   -0x1p32f,  0x1.fffffep30f, kMaxFloat,
                          -kMaxFloat, kDenorm, -kDenorm, 0x1p-25f,  -0x1p-25f,  0.0f,
                          -0.0f,    1.0f,     0.99999994f, 3.0f,     8388609.0f, -8388607.5f};
// There are 24 values, so two axes make 576 combinations and three axes 13824, for each family,
// image and guard side.
constexpr std::size_t kHostileCount = sizeof kHostile / sizeof kHostile[0];

// The weaker check for reads with no fixed answer. It accepts any texel of the image but neither
// the border colour nor padding, and it is meaningful because fill_unique gives the images known,
// distinct texels.
bool matches_some_texel(const Image& img, Res res, const Lanes& got) {
    const auto& s = img.shape();
    for (int z = 0; z < s.depth; ++z)
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                if (pixel_of(res, texel_at(img, ref::Index3{x, y, z})) == got) return true;
    return false;
}

TEST_P(NearestReads, GuardPagesWithHostileCoordinates) {
    const Copy& c = GetParam();
    for (const Family& f : kFamilies) {
        for (Guard g : {Guard::After, Guard::Before}) {
            // The 1 x 1 x 1 image leaves no slack: any index other than 0 misses the texel. The
            // larger one shows whether the right texel is read.
            for (int small = 0; small < 2; ++small) {
                auto img = small ? make_image(f, 1, 1, 1, g, 1) : make_image(f, 3, 2, 2, g, 2);
                fill_unique(*img);
                const ImageDescriptor* d = img->descriptor(2);
                // Every combination of hostile values on the stage axes; arrays get them as layers too.
                const int axes = f.shape == Dim::Image2d ? stage_axes(f) : (f.oneD ? 2 : 3);
                std::vector<std::array<float, 3>> coords;
                const std::size_t total = axes == 1 ? kHostileCount : axes == 2 ? kHostileCount * kHostileCount
                                                                                 : kHostileCount * kHostileCount * kHostileCount;
                for (std::size_t i = 0; i < total; ++i) {
                    // Treats i as a number in base 24 whose digits pick the value for each axis.
                    // For i = 25 the first two digits are both 1, so x and the next axis are both
                    // -NaN.
                    std::array<float, 3> u = {kHostile[i % kHostileCount], 0.0f, 0.0f};
                    const std::size_t j = i / kHostileCount;
                    // A 1D family keeps y at 0, and the second digit goes to the layer instead.
                    // For a 1D image that digit stays 0 and its lane becomes junk anyway.
                    if (f.oneD) {
                        u[1] = 0.0f;
                        u[2] = kHostile[j % kHostileCount];
                    } else {
                        if (axes >= 2) u[1] = kHostile[j % kHostileCount];
                        if (axes >= 3) u[2] = kHostile[j / kHostileCount];
                    }
                    coords.push_back(u);
                }
                for (Sampler s : kSamplers) {
                    std::vector<std::array<float, 3>> todo;
                    for (const auto& u : coords) {
                        bool exact = true, callable = true;
                        for (int a = 0; a < stage_axes(f); ++a) {
                            exact &= ref::within_limits(s, u[a], d->size[a]);
                            // Address mode none with u <= -1 is the caller's limit: not called.
                            if (s.mode == Mode::None && !ref::within_limits(s, u[a], d->size[a])) callable = false;
                        }
                        (void)exact;
                        // Repeat and mirrored repeat at NaN and infinities stay in the list: their
                        // pixel is not fixed, but they still may not read outside the image.
                        if (callable) todo.push_back(u);
                    }
                    // The child writes the results and the parent reads them afterwards, so they
                    // need memory that both see. The writes to an ordinary vector would be lost
                    // with the child.
                    GuardedBuffer out(todo.size() * sizeof(Lanes));
                    Lanes* results = out.as<Lanes>();
                    const ChildOutcome o = in_child([&] {
                        for (std::size_t i = 0; i < todo.size(); ++i) {
                            float coord[4];
                            // The index i also picks the junk, so the parent can rebuild the same
                            // four lanes for its message without storing them.
                            fill_lanes(f, todo[i].data(), static_cast<unsigned>(i), coord);
                            results[i] = call_float_coords(c, f, s, d, coord);
                        }
                    });
                    // Has to come before the results are read. After a fault the entries from the
                    // failing call on were never written.
                    ASSERT_TRUE(o.clean()) << c.isa << " " << f.name << " sampler " << s.index()
                                           << (g == Guard::After ? " guard after" : " guard before")
                                           << ": " << o.describe();
                    int failures = 0;
                    for (std::size_t i = 0; i < todo.size() && failures < 5; ++i) {
                        const float* u = todo[i].data();
                        bool exact = true;
                        for (int a = 0; a < stage_axes(f); ++a) exact &= ref::within_limits(s, u[a], d->size[a]);
                        float coord[4];
                        fill_lanes(f, u, static_cast<unsigned>(i), coord);
                        if (exact) {
                            // Each stage axis is within its limits here, so the reference owes one
                            // exact pixel.
                            const auto want = expected_pixel(*img, f.res, ref::nearest_texel(s, f.shape, u, d->size));
                            if (!want || *want != results[i]) {
                                ++failures;
                                ADD_FAILURE() << describe(c, f, s, *img, coord) << "\n  want "
                                              << (want ? hex_lanes(*want) : "?") << "\n  got  "
                                              << hex_lanes(results[i]);
                            }
                        } else if (!matches_some_texel(*img, f.res, results[i])) {
                            ++failures;
                            ADD_FAILURE() << describe(c, f, s, *img, coord)
                                          << " read no texel of the image: " << hex_lanes(results[i]);
                        }
                    }
                }
            }
        }
    }
}

// Fields the nearest float-coordinate reads do not read may hold anything: maxIndex, the write
// constants, the slice pitch of 2D reads, and the read constants of the integer-result reads of
// 2D and 3D images.
TEST_P(NearestReads, UnreadDescriptorFields) {
    const Copy& c = GetParam();
    Rng rng(5);
    for (const Family& f : kFamilies) {
        auto img = make_image(f, 4, 3, 3, Guard::After, 0x7000);
        const ImageDescriptor* good = img->descriptor(0);
        // A copy is changed, so the image's own descriptor stays intact for the comparison at the
        // end. Both point to the same texels.
        ImageDescriptor odd = *good;
        // Values no real image would have, so a routine that clamps with maxIndex would pick a
        // different texel or leave the image.
        for (int i = 0; i < 4; ++i) odd.maxIndex[i] = i % 2 ? kI32Min : -1;
        // A null pointer turns any read through this field into a fault, which the child then
        // reports.
        odd.writeConstants = nullptr;
        // The value does not fit in 32 bits and is negative, so using it would lead far away from
        // the image. Families with slices or layers need the real pitch and keep it.
        if (f.shape == Dim::Image2d) odd.slicePitch = -0x123456789;
        // Float results and array reads keep the real pointer; for these the constants are not
        // among the fields that may hold anything.
        if (f.res != Res::Float && f.shape != Dim::Array2d) odd.readConstants = nullptr;
        std::vector<std::array<float, 4>> coords;
        for (int t = 0; t < 400; ++t) {
            // The lowest coordinate is -0.5, above the -1 at which address mode none loses its
            // guarantee, and dividing by 4 for normalised samplers brings it closer to zero. That
            // is why no limit check is needed here.
            float used[3] = {static_cast<float>(rng.range(-2, 18)) / 4.0f,
                             f.oneD ? 0.0f : static_cast<float>(rng.range(-2, 14)) / 4.0f,
                             static_cast<float>(rng.range(-2, 14)) / 4.0f};
            std::array<float, 4> coord;
            fill_lanes(f, used, static_cast<unsigned>(t), coord.data());
            coords.push_back(coord);
        }
        GuardedBuffer out(sizeof(Lanes) * coords.size() * std::size(kSamplers));
        Lanes* results = out.as<Lanes>();
        const ChildOutcome o = in_child([&] {
            // Results lie in sampler order, then coordinate order. The parent's loops below must
            // keep the same nesting, and the same division by 4, or they would compare unrelated
            // reads.
            std::size_t i = 0;
            for (Sampler s : kSamplers)
                for (const auto& coord : coords) {
                    std::array<float, 4> cc = coord;
                    if (s.normalized) for (int a = 0; a < 3; ++a) cc[a] /= 4.0f;
                    results[i++] = call_float_coords(c, f, s, &odd, cc.data());
                }
        });
        ASSERT_TRUE(o.clean()) << c.isa << " " << f.name << ": " << o.describe();
        std::size_t i = 0;
        for (Sampler s : kSamplers)
            for (const auto& coord : coords) {
                std::array<float, 4> cc = coord;
                if (s.normalized) for (int a = 0; a < 3; ++a) cc[a] /= 4.0f;
                // The expected value is the same routine with the good descriptor, so a difference
                // can only come from the changed fields.
                EXPECT_EQ(results[i++], call_float_coords(c, f, s, good, cc.data()))
                    << describe(c, f, s, *img, cc.data());
            }
    }
}

// ---------------------------------------------------------------------------------------------
// Pitch products in 64 bits: a slice pitch of 2^31 and a row pitch of 2^30 put texels at 3 x 2^31
// and 3 x 2^30 bytes; only the pages of the texels read are accessible (the harness's SparseImage).
TEST_P(NearestReads, SixtyFourBitPitchProducts) {
    const Copy& c = GetParam();
    // With these pitches row 3 begins at 3 x 2^30, beyond the signed 32-bit range, and slice 3 at
    // 3 x 2^31, beyond 32 bits altogether. Cut to 32 bits, the latter would become 2^31.
    SparseImage img(int64_t{1} << 30, int64_t{1} << 31, 3, 4, 4);
    // Whether so much address space can be reserved depends on the machine, so this skips and does
    // not fail.
    if (!img.ok()) GTEST_SKIP() << "cannot reserve address space";
    struct Probe { int x, y, z; };
    // A slice pitch is just two row pitches, so row 2 of slice 0 and row 0 of slice 1 share an
    // address. Probes must therefore differ in y + 2z, not merely in y and z. These have 9, 3, 6,
    // 4 and 0.
    const Probe probes[] = {{2, 3, 3}, {0, 3, 0}, {1, 0, 3}, {2, 2, 1}, {0, 0, 0}};
    std::vector<ref::Texel> stored;
    for (const Probe& p : probes) {
        // A value derived from the indices, so a wrong pitch product reads another probe's.
        const ref::Texel v{static_cast<uint16_t>(100 + p.x), static_cast<uint16_t>(200 + p.y),
                           static_cast<uint16_t>(300 + p.z)};
        ref::store_texel(img.place(p.x, p.y, p.z), v);
        stored.push_back(v);
    }
    for (const Family& f : kFamilies) {
        // The probes need four rows and four slices or layers, which leaves 3D images and 2D
        // arrays.
        if (f.shape == Dim::Image2d || f.oneD) continue;
        for (Sampler s : kSamplers) {
            std::vector<Lanes> got(std::size(probes));
            GuardedBuffer out(sizeof(Lanes) * std::size(probes));
            Lanes* results = out.as<Lanes>();
            const ChildOutcome o = in_child([&] {
                for (std::size_t i = 0; i < std::size(probes); ++i) {
                    const Probe& p = probes[i];
                    // Aims at texel centres, where rounding in the division below cannot change
                    // the index. The layer stays a whole number, since a half would be a tie. Lane
                    // 3 holds NaN because it must not matter.
                    float coord[4] = {p.x + 0.5f, p.y + 0.5f, static_cast<float>(p.z), kNaN};
                    if (f.shape == Dim::Image3d) coord[2] += 0.5f;
                    if (s.normalized) {
                        coord[0] /= 3.0f;
                        coord[1] /= 4.0f;
                        if (f.shape == Dim::Image3d) coord[2] /= 4.0f;
                    }
                    results[i] = call_float_coords(c, f, s, img.desc(), coord);
                }
            });
            ASSERT_TRUE(o.clean()) << c.isa << " " << f.name << " sampler " << s.index() << ": " << o.describe();
            for (std::size_t i = 0; i < std::size(probes); ++i)
                EXPECT_EQ(results[i], pixel_of(f.res, stored[i]))
                    << c.isa << " " << f.name << " sampler " << s.index() << " probe " << i;
        }
    }
    // Integer-coordinate array reads.
    const std::size_t blocks[] = {api::transposed_slots::kRead_2d_arr_fi, api::transposed_slots::kRead_2d_arr_ii,
                                  api::transposed_slots::kRead_2d_arr_ui};
    for (std::size_t b : blocks) {
        // The three address modes of these reads. The probes lie inside the image, so the modes
        // must agree.
        for (unsigned m = 0; m < 3; ++m) {
            GuardedBuffer out(sizeof(Lanes) * std::size(probes));
            Lanes* results = out.as<Lanes>();
            const void* fn = c.transposed[b + m];
            const ChildOutcome o = in_child([&] {
                for (std::size_t i = 0; i < std::size(probes); ++i) {
                    const __m128i v = _mm_setr_epi32(probes[i].x, probes[i].y, probes[i].z, kI32Min);
                    results[i] = b == api::transposed_slots::kRead_2d_arr_fi
                                     ? to_lanes(reinterpret_cast<api::ReadFloatAtIntFn>(fn)(img.desc(), v))
                                     : to_lanes(reinterpret_cast<api::ReadIntAtIntFn>(fn)(img.desc(), v));
                }
            });
            ASSERT_TRUE(o.clean()) << c.isa << " slot " << b + m << ": " << o.describe();
            // Signed also stands for the unsigned routine, because pixel_of gives both the same
            // expected bits.
            for (std::size_t i = 0; i < std::size(probes); ++i)
                EXPECT_EQ(results[i], pixel_of(b == api::transposed_slots::kRead_2d_arr_fi ? Res::Float : Res::Signed, stored[i]))
                    << c.isa << " slot " << b + m << " probe " << i;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Integer-coordinate reads of 2D arrays (blocks 2048, 3844, 5382).
struct IntFamily {
    const char* name;
    std::size_t block;
    Res res;
};
const IntFamily kIntFamilies[] = {
    {"2d_arr_fi", api::transposed_slots::kRead_2d_arr_fi, Res::Float},
    {"2d_arr_ii", api::transposed_slots::kRead_2d_arr_ii, Res::Signed},
    {"2d_arr_ui", api::transposed_slots::kRead_2d_arr_ui, Res::Unsigned},
};

Lanes call_int_coords(const Copy& c, const IntFamily& f, unsigned mode, const ImageDescriptor* d,
                      const int32_t coord[4]) {
    // As with float coordinates, the cast is right only if f.res fits the block. The mode must be
    // 0, 1 or 2; a larger one would reach a slot outside the family.
    const void* fn = c.transposed[f.block + mode];
    const __m128i v = _mm_setr_epi32(coord[0], coord[1], coord[2], coord[3]);
    if (f.res == Res::Float) return to_lanes(reinterpret_cast<api::ReadFloatAtIntFn>(fn)(d, v));
    return to_lanes(reinterpret_cast<api::ReadIntAtIntFn>(fn)(d, v));
}

std::string describe_int(const Copy& c, const IntFamily& f, unsigned mode, const Image& img,
                         const int32_t coord[4]) {
    char b[200];
    std::snprintf(b, sizeof b, "%s %s slot %zu image %dx%dx%d at (%d, %d, %d | %d)", c.isa, f.name,
                  f.block + mode, img.shape().width, img.shape().height, img.shape().depth, coord[0],
                  coord[1], coord[2], coord[3]);
    return b;
}

// One table row can serve several modes through the mask: 7 stands for all three, 2 for border and
// 4 for edge.
struct IntRow {
    unsigned modes;  // bit m: the row applies to address mode m
    int32_t x, y, z;
    int32_t wx, wy, wz;  // the texel read; wx < 0: border colour
};

TEST_P(NearestReads, ArrayIntegerCoordinateTable) {
    const Copy& c = GetParam();
    constexpr int W = 5, H = 3, L = 4;
    // Rows for all modes keep x and y inside, because mode none leaves that to the caller, and
    // vary the layer: -1 gives layer 0 and 4 gives layer 3. The layer is clamped under clamp to
    // border as well, so (0, 0, -1) reads a texel there while x = 5 gives the border colour. The
    // extreme integers catch sums that overflow before the clamp.
    const IntRow rows[] = {
        {7, 1, 2, kI32Min, 1, 2, 0}, {7, 1, 2, -1, 1, 2, 0},   {7, 1, 2, 0, 1, 2, 0},
        {7, 1, 2, 3, 1, 2, 3},       {7, 1, 2, 4, 1, 2, 3},    {7, 1, 2, kI32Max, 1, 2, 3},
        {7, 0, 0, 2, 0, 0, 2},       {7, W - 1, H - 1, 1, W - 1, H - 1, 1},
        {4, kI32Min, kI32Max, 9, 0, H - 1, L - 1}, {4, kI32Max, -5, 1, W - 1, 0, 1},
        {4, -1, H, -3, 0, H - 1, 0}, {4, W, -1, 2, W - 1, 0, 2},
        {2, W, 0, 1, -1, 0, 0},      {2, 0, -1, 1, -1, 0, 0},  {2, 0, 0, -1, 0, 0, 0},
        {2, 0, 0, L, 0, 0, L - 1},   {2, kI32Min, 0, 1, -1, 0, 0}, {2, 0, kI32Max, 1, -1, 0, 0},
        {2, -1, -1, kI32Max, -1, 0, 0}, {2, W - 1, H - 1, kI32Min, W - 1, H - 1, 0},
    };
    unsigned k = 0;
    for (const IntFamily& f : kIntFamilies) {
        for (Guard g : {Guard::After, Guard::Before}) {
            u16test::Shape shape;
            shape.width = W;
            shape.height = H;
            shape.depth = L;
            shape.rowPad = 4;
            Image img(shape, g, 3);
            img.fill_random(0x8000);
            for (const IntRow& r : rows) {
                for (unsigned m = 0; m < 3; ++m) {
                    if (!(r.modes & (1u << m))) continue;
                    // Lane 3 is a large negative number that changes with each call. It must not
                    // matter, just like the fourth lane of float coordinates.
                    const int32_t coord[4] = {r.x, r.y, r.z, static_cast<int32_t>(0x80000001u + k)};
                    const ImageDescriptor* d = img.descriptor(static_cast<int>(k++ % kJunkProfiles));
                    const Lanes want = r.wx < 0 ? ref::border_result()
                                                : pixel_of(f.res, texel_at(img, ref::Index3{r.wx, r.wy, r.wz}));
                    // The reference agrees with the table.
                    const auto idx = ref::array_int_texel(static_cast<ref::Mode>(m), coord, d->maxIndex);
                    // Comparing optionals also catches a reference index outside the image, which
                    // would be empty and so unequal to the wanted pixel.
                    EXPECT_EQ(expected_pixel(img, f.res, idx), std::optional<Lanes>(want));
                    EXPECT_EQ(call_int_coords(c, f, m, d, coord), want) << describe_int(c, f, m, img, coord);
                }
            }
        }
    }
}

TEST_P(NearestReads, ArrayIntegerCoordinateRandom) {
    const Copy& c = GetParam();
    Rng rng(0xBEEF);
    unsigned k = 0;
    // Mixes three kinds of value: any 32-bit pattern, values within 2 of either integer limit,
    // and, most often, values from three below the image to a little past its end. The offsets
    // point inwards from the limits, so the arithmetic here cannot overflow.
    auto any_int = [&](int32_t n) -> int32_t {
        switch (rng.range(0, 4)) {
            case 0: return static_cast<int32_t>(rng.u32());
            case 1: return rng.chance(50) ? kI32Min + rng.range(0, 2) : kI32Max - rng.range(0, 2);
            default: return rng.range(-3, n + 3);
        }
    };
    for (const IntFamily& f : kIntFamilies) {
        for (int im = 0; im < 6; ++im) {
            u16test::Shape shape;
            shape.width = rng.range(1, 40);
            shape.height = rng.range(1, 9);
            shape.depth = rng.range(1, 9);
            shape.rowPad = 2 * rng.range(0, 3);
            shape.slicePad = 6 * rng.range(0, 2);
            Image img(shape, im % 2 ? Guard::After : Guard::Before, 3);
            img.fill_random(rng.next());
            const ImageDescriptor* d = img.descriptor(im % kJunkProfiles);
            // Guard pages: every call in a child first, then the results checked in the parent.
            for (unsigned m = 0; m < 3; ++m) {
                std::vector<std::array<int32_t, 4>> coords(600);
                for (auto& cc : coords) {
                    if (m == 0) {  // address mode none: x and y are the caller's to keep inside
                        cc[0] = rng.range(0, shape.width - 1);
                        cc[1] = rng.range(0, shape.height - 1);
                    } else {
                        cc[0] = any_int(shape.width);
                        cc[1] = any_int(shape.height);
                    }
                    // The layer may be any integer in every mode, mode none included, since it is
                    // clamped. Only x and y need the care taken above.
                    cc[2] = any_int(shape.depth);
                    cc[3] = static_cast<int32_t>(rng.u32());
                }
                GuardedBuffer out(sizeof(Lanes) * coords.size());
                Lanes* results = out.as<Lanes>();
                const ChildOutcome o = in_child([&] {
                    for (std::size_t i = 0; i < coords.size(); ++i) results[i] = call_int_coords(c, f, m, d, coords[i].data());
                });
                ASSERT_TRUE(o.clean()) << c.isa << " " << f.name << " mode " << m << ": " << o.describe();
                int failures = 0;
                for (std::size_t i = 0; i < coords.size() && failures < 5; ++i) {
                    const auto want = expected_pixel(img, f.res, ref::array_int_texel(static_cast<ref::Mode>(m), coords[i].data(), d->maxIndex));
                    // An empty expectation counts as a failure too, and testing it first keeps the
                    // dereference valid.
                    if (!want || *want != results[i]) {
                        ++failures;
                        ADD_FAILURE() << describe_int(c, f, m, img, coords[i].data()) << "\n  want "
                                      << (want ? hex_lanes(*want) : "?") << "\n  got  " << hex_lanes(results[i]);
                    }
                }
                ++k;
            }
        }
    }
}

// Makes one run of each TEST_P per copy, named after the copy. The list is built when the tests
// are registered, before any test body runs.
INSTANTIATE_TEST_SUITE_P(Copies, NearestReads, ::testing::ValuesIn(runnable_copies()),
                         copy_param_name);

}  // namespace
