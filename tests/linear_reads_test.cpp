// One-work-item linear reads at float coordinates: 2D images (and 1D images through block 0), 3D
// images, 2D arrays (and 1D arrays through block 1792), and the clamp-to-border reads of 1D images
// and 1D arrays, called through the transposed table slots of every copy this processor runs.
#include <gtest/gtest.h>
#include <immintrin.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "linear_reference.h"
#include "nearest_reference.h"
#include "texel_reference.h"

namespace {

using namespace u16test;
using ref::Mode;
using ref::Sampler;
using LShape = ref::Shape;
using ref::Lanes;
namespace api = unorm16_rgbx;
namespace slots = unorm16_rgbx::transposed_slots;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The eight linear settings as mode, normalised, linear. Repeat and mirror appear with normalised
// coordinates alone, while the other three modes appear both ways.
const Sampler kLinearSamplers[] = {
    {Mode::None, false, true},  {Mode::Border, false, true}, {Mode::Edge, false, true},  {Mode::None, true, true},
    {Mode::Border, true, true}, {Mode::Edge, true, true},    {Mode::Repeat, true, true}, {Mode::Mirror, true, true},
};

// ---------------------------------------------------------------------------------------------
// Images and their reference view.
struct TestImage {
    LShape shape;
    std::unique_ptr<Image> img;
    // The same limits in the form the reference takes them, per axis: an 8 texel wide image has
    // maxIndex 7 and size 8.0f. A 2D image has depth 1, so its third axis is 0 and 1.0f.
    ref::Extent extent;

    TestImage(LShape sh, int w, int h, int depth, Guard g, int64_t rowPad = 0, int64_t slicePad = 0)
        : shape(sh) {
        Shape s;
        s.width = w;
        s.height = h;
        s.depth = depth;
        s.rowPad = rowPad;
        s.slicePad = slicePad;
        // Arrays are built with three dimensions like volumes and keep their layer count in depth,
        // so z in at, put and fetch means a slice or a layer alike.
        img = std::make_unique<Image>(s, g, sh == LShape::Image2d ? 2 : 3);
        const int32_t m[3] = {w - 1, h - 1, depth - 1};
        for (int k = 0; k < 3; ++k) {
            extent.maxIndex[k] = m[k];
            extent.size[k] = static_cast<float>(m[k] + 1);
        }
    }
    ref::Texel at(int32_t x, int32_t y, int32_t z = 0) const {
        return ref::load_texel(img->data() + img->offset(x, y, z));
    }
    void put(int32_t x, int32_t y, int32_t z, ref::Texel t) {
        ref::store_texel(img->data() + img->offset(x, y, z), t);
    }
    // The reference may only name texels of the image; anything else is a fault of the model.
    ref::Fetch fetch() const {
        // The lambda holds a pointer to this TestImage, so the Fetch must not outlive it. The
        // range check comes before at, because at forms an address without checking. After a
        // failure a zero texel is returned so that the test can go on and report the rest.
        return [this](int32_t x, int32_t y, int32_t z) {
            const Shape& s = img->shape();
            if (x < 0 || y < 0 || z < 0 || x >= s.width || y >= s.height || z >= s.depth) {
                ADD_FAILURE() << "reference fetched texel (" << x << ", " << y << ", " << z
                              << ") outside the image";
                return ref::Texel{};
            }
            return at(x, y, z);
        };
    }
};

// First slot of the block that serves a shape; callers add the sampler's index to reach one
// routine. The final return is reached just for a value outside the enumeration.
std::size_t block_of(LShape s) {
    switch (s) {
        case LShape::Image2d: return slots::kRead_2d_ff;
        case LShape::Image3d: return slots::kRead_3d_ff;
        case LShape::Array2d: return slots::kRead_2d_arr_ff;
    }
    return 0;
}

// Results are kept as integer bits, so comparisons are exact: a NaN equals itself when the payload
// agrees, and -0.0 differs from 0.0.
Lanes to_lanes(__m128 v) {
    Lanes l;
    std::memcpy(l.data(), &v, 16);
    return l;
}

Lanes call_slot(const Copy& c, std::size_t slot, const ImageDescriptor* d, const float lanes[4]) {
    // The table holds untyped pointers, so the slot must belong to a routine with exactly this
    // signature. _mm_setr_ps puts lanes[0] into the lowest lane, which carries x.
    const auto fn = reinterpret_cast<api::ReadFloatAtFloatFn>(c.transposed[slot]);
    return to_lanes(fn(d, _mm_setr_ps(lanes[0], lanes[1], lanes[2], lanes[3])));
}

// Values for lanes no result may depend on.
const float kJunk[] = {kNaN, -kNaN, kInf, -kInf, 1e30f, -1e30f, -1.0f, 2147483648.0f, 3.25f};
// Wraps around the table, so callers may pass any key, including a loop counter or a random
// number.
float junk(unsigned k) { return kJunk[k % (sizeof kJunk / sizeof kJunk[0])]; }

// coord: the used lanes (x, y, z or layer); the rest becomes junk.
Lanes call_read(const Copy& c, const TestImage& t, Sampler s, const float coord[3],
                unsigned junkKey = 0) {
    // Lane 2 is junk for 2D images and carries z or the layer otherwise; lane 3 is junk for each
    // shape. With key 0 a 2D read gets NaN in lane 2 and 1e30 in lane 3. The same key also picks
    // the descriptor's variant, so a repeated call with another key changes everything that must
    // not matter at once.
    const float lanes[4] = {coord[0], coord[1], t.shape == LShape::Image2d ? junk(junkKey) : coord[2],
                            junk(junkKey + 4)};
    return call_slot(c, block_of(t.shape) + s.index(), t.img->descriptor(junkKey % kJunkProfiles),
                     lanes);
}

// The expected colour from the same unscaled coordinates that call_read passes on. A caller that
// needs to know which way the reference took hands in path; null means it does not care.
Lanes want_read(const TestImage& t, Sampler s, const float coord[3], ref::LinearPath* path = nullptr) {
    return ref::read_linear(s, t.shape, coord, t.extent, t.fetch(), path);
}

// 1D clamp-to-border routines: slot 17/25 (images) and 1809/1817 (arrays).
std::size_t slot_1d(bool normalized, bool array) {
    return (array ? slots::kRead_1d_arr_ff : slots::kRead_1d_ff) + (normalized ? 25 : 17);
}

std::string hex(const Lanes& l) {
    char b[64];
    std::snprintf(b, sizeof b, "%08x %08x %08x %08x", l[0], l[1], l[2], l[3]);
    return b;
}
std::string where(const Copy& c, LShape sh, Sampler s, const float coord[3]) {
    // Indexed by the numeric value of the shape, so the names have to stay in the order of the
    // enumerators of ref::Shape.
    static const char* names[] = {"2d", "3d", "2d_arr"};
    char b[160];
    // %a prints the coordinates as hexadecimal floats, so a failing case can be pasted back into a
    // test without losing a bit.
    std::snprintf(b, sizeof b, "%s %s setting %u at (%a, %a, %a)", c.isa,
                  names[static_cast<int>(sh)], s.index(), coord[0], coord[1], coord[2]);
    return b;
}

// Whether the library owes the reference's colour on every used axis.
bool owed(const TestImage& t, Sampler s, const float coord[3]) {
    // The layer coordinate of an array is rounded and limited, not filtered, so it takes no part
    // here: an array has two axes to ask about, like a 2D image.
    const int axes = t.shape == LShape::Image3d ? 3 : 2;
    for (int k = 0; k < axes; ++k) {
        if (!ref::colour_owed(s, coord[k], t.extent.size[k])) return false;
    }
    return true;
}

// Each TEST_P below runs once per copy, with the copy as its parameter. The reference is the same
// for all of them, so two copies that pass on the same input also agree with each other.
class LinearReads : public ::testing::TestWithParam<Copy> {};

// ---------------------------------------------------------------------------------------------
// The reference stage against the table of cases the filter's design gives (N = 8).
struct StageCase {
    // One axis of eight texels: s and u go in, and the remaining fields are what linear_axis has
    // to give back.
    Sampler s;
    float u;
    int32_t i0, i1;
    float w;  // NaN: not checked
    // The out flags are compared for clamp to border alone, so their values in the rows of other
    // modes carry no weight.
    bool exact, out0, out1;
};

TEST(LinearReference, StageTable) {
    const Sampler none{Mode::None, false, true}, edge{Mode::Edge, false, true}, border{Mode::Border, false, true};
    const Sampler nedge{Mode::Edge, true, true}, rep{Mode::Repeat, true, true}, mir{Mode::Mirror, true, true};
    // The largest float below 0.5. Subtracting the half texel gives -2^-25, whose floor is -1; the
    // weight 1 - 2^-25 lies halfway between two floats and rounds to 1.0f. The rows with tiny
    // therefore expect texels -1 and 0 with a weight of exactly 1.
    const float tiny = 0.5f - std::ldexp(1.0f, -25);
    // Indices and weight come from u - 0.5 in texels. Border at 0.25 gives -0.25, so texels -1 and
    // 0 with weight 0.75. Repeat at -0.25 keeps the fraction 0.75, which is 6 texels, then 5.5, so
    // texels 5 and 6 with weight 0.5. Mirror at 1.25 folds back to 0.75 and gives the same pair.
    // Repeat at 0.0 gives -0.5, and texel -1 wraps to 7.
    const StageCase cases[] = {
        {none, 3.5f, 3, 3, 0.0f, true, false, false},
        {edge, 3.5f, 3, 3, 0.0f, true, false, false},
        {border, 3.5f, 3, 3, 0.0f, true, false, false},
        {none, 3.75f, 3, 4, 0.25f, false, false, false},
        {edge, 3.75f, 3, 4, 0.25f, false, false, false},
        {border, 3.75f, 3, 4, 0.25f, false, false, false},
        {none, 0.5f, 0, 0, 0.0f, true, false, false},
        {none, 7.5f, 7, 7, 0.0f, true, false, false},
        {border, 7.5f, 7, 7, 0.0f, true, false, false},
        {edge, 0.25f, 0, 0, kNaN, true, false, false},
        {border, 0.25f, -1, 0, 0.75f, false, true, false},
        {edge, 7.75f, 7, 7, kNaN, true, false, false},
        {border, 7.75f, 7, -1, 0.25f, false, false, true},
        {edge, 9.2f, 7, 7, kNaN, true, false, false},
        {border, 9.2f, -1, -1, kNaN, true, true, true},
        {edge, -3.7f, 0, 0, kNaN, true, false, false},
        {border, -3.7f, -5, -4, kNaN, false, true, true},
        {edge, kNaN, 7, 7, kNaN, true, false, false},
        {edge, 0.2f, 0, 0, kNaN, true, false, false},
        {nedge, 1.5f, 7, 7, 0.5f, true, false, false},
        {nedge, kNaN, 7, 7, 0.5f, true, false, false},
        {nedge, -0.5f, 0, 0, kNaN, true, false, false},
        {rep, 0.0f, 7, 0, 0.5f, false, false, false},
        {rep, 1.0f, 7, 0, 0.5f, false, false, false},
        {rep, -1e-9f, 7, 0, 0.5f, false, false, false},
        {rep, 0.5f, 3, 4, 0.5f, false, false, false},
        {rep, 0.0625f, 0, 0, 0.0f, true, false, false},
        {rep, -0.25f, 5, 6, 0.5f, false, false, false},
        {mir, 1.0f, 7, 7, kNaN, true, false, false},
        {mir, 3.0f, 7, 7, kNaN, true, false, false},
        {mir, 2.0f, 0, 0, kNaN, true, false, false},
        {mir, -0.25f, 1, 2, 0.5f, false, false, false},
        {mir, 2.25f, 1, 2, 0.5f, false, false, false},
        {mir, 1.25f, 5, 6, 0.5f, false, false, false},
        {none, tiny, -1, 0, 1.0f, false, true, false},
        {border, tiny, -1, 0, 1.0f, false, true, false},
        {border, std::ldexp(1.0f, 40), INT32_MIN, INT32_MIN, kNaN, true, true, true},
        // Inputs the stage keeps inside the image although no colour is owed for them.
        {rep, kNaN, 7, 0, 0.5f, false, false, false},
        {rep, kInf, 7, 0, 0.5f, false, false, false},
        {rep, -kInf, 7, 0, 0.5f, false, false, false},
        {rep, 1e30f, 7, 0, 0.5f, false, false, false},
        {mir, kNaN, 7, 7, kNaN, true, false, false},
        {mir, -kInf, 7, 7, kNaN, true, false, false},
        {mir, 1e30f, 0, 0, kNaN, true, false, false},
    };
    for (const StageCase& k : cases) {
        const ref::Axis a = ref::linear_axis(k.s, k.u, 8.0f, 7);
        SCOPED_TRACE(testing::Message() << "setting " << k.s.index() << " u " << k.u);
        EXPECT_EQ(a.i0, k.i0);
        EXPECT_EQ(a.i1, k.i1);
        if (!std::isnan(k.w)) {
            // The weights are compared as bits, since a weight that is off in the last place can
            // change the last bit of a blended colour.
            EXPECT_EQ(bits(a.w), bits(k.w));
        }
        EXPECT_EQ(a.exact, k.exact);
        if (k.s.mode == Mode::Border) {
            EXPECT_EQ(a.out0, k.out0);
            EXPECT_EQ(a.out1, k.out1);
        }
    }
    // With one texel every repeat axis is exact.
    const ref::Axis one = ref::linear_axis(rep, 0.3f, 1.0f, 0);
    EXPECT_TRUE(one.exact);
    EXPECT_EQ(bits(one.w), bits(0.8f));
}

// ---------------------------------------------------------------------------------------------
// Results that do not come from the reference: the order of scaling and blending decides the last
// bit, so the path a sample takes shows in the result.
TEST_P(LinearReads, PairBlendsBeforeScalingAndWrapAfter) {
    const Copy& c = GetParam();
    // Both are 257.5 / 65535 up to rounding and differ in the last bit. kPair blends 257 and 258
    // first and scales the result; kScaledFirst scales each texel and blends the two floats.
    constexpr uint32_t kPair = 0x3B80C081u, kScaledFirst = 0x3B80C080u;
    // Ties both constants to the reference's blends before any copy is called. If one of them no
    // longer holds, the test stops here instead of blaming the copies.
    ASSERT_EQ(ref::pair_texels({257, 0, 0}, {258, 0, 0}, 0.5f)[0], from_bits(kPair));
    ASSERT_EQ(ref::lerp(ref::single_texel({257, 0, 0}), ref::single_texel({258, 0, 0}), 0.5f)[0],
              from_bits(kScaledFirst));
    struct Case {
        LShape shape;
        Sampler s;
        float coord[3];
        int32_t left[3], right[3];  // texel coordinates (z: slice or layer)
        uint32_t red;
    };
    const Sampler ub{Mode::Border, false, true}, ue{Mode::Edge, false, true}, un{Mode::None, false, true};
    const Sampler rep{Mode::Repeat, true, true}, mir{Mode::Mirror, true, true}, ne{Mode::Edge, true, true};
    // The column blend has weight 0.5 and the other axes sit on texel centres, so a single blend
    // decides the bit. x = 4.0, or 0.5 normalised, gives 3.5 and the adjacent columns 3 and 4.
    // Repeat at 0.0 gives -0.5 and the columns 7 and 0, which do not lie side by side and are
    // therefore scaled first. Rows work alike: 0.6875 * 8 = 5.5 is the centre of row 5.
    const Case cases[] = {
        {LShape::Image2d, ue, {4.0f, 5.5f, 0}, {3, 5, 0}, {4, 5, 0}, kPair},
        {LShape::Image2d, un, {4.0f, 5.5f, 0}, {3, 5, 0}, {4, 5, 0}, kPair},
        {LShape::Image2d, ub, {4.0f, 5.5f, 0}, {3, 5, 0}, {4, 5, 0}, kPair},
        {LShape::Image2d, ne, {0.5f, 0.6875f, 0}, {3, 5, 0}, {4, 5, 0}, kPair},
        {LShape::Image2d, mir, {0.5f, 0.6875f, 0}, {3, 5, 0}, {4, 5, 0}, kPair},
        {LShape::Image2d, rep, {0.5f, 0.6875f, 0}, {3, 5, 0}, {4, 5, 0}, kPair},
        {LShape::Image2d, rep, {0.0f, 0.6875f, 0}, {7, 5, 0}, {0, 5, 0}, kScaledFirst},
        {LShape::Image3d, rep, {0.0f, 0.5625f, 0.5625f}, {7, 4, 4}, {0, 4, 4}, kScaledFirst},
        {LShape::Image3d, rep, {0.5f, 0.5625f, 0.5625f}, {3, 4, 4}, {4, 4, 4}, kPair},
        {LShape::Image3d, ue, {4.0f, 5.5f, 2.5f}, {3, 5, 2}, {4, 5, 2}, kPair},
        {LShape::Array2d, rep, {0.0f, 0.5625f, 1.0f}, {7, 4, 1}, {0, 4, 1}, kScaledFirst},
        {LShape::Array2d, ub, {4.0f, 5.5f, 2.0f}, {3, 5, 2}, {4, 5, 2}, kPair},
    };
    for (const Case& k : cases) {
        TestImage t(k.shape, 8, 8, k.shape == LShape::Image2d ? 1 : 8, Guard::After);
        t.put(k.left[0], k.left[1], k.left[2], {257, 1000, 65535});
        t.put(k.right[0], k.right[1], k.right[2], {258, 1001, 65535});
        const Lanes got = call_read(c, t, k.s, k.coord);
        // Red is checked against the fixed constant first, so a mistake shared by the reference
        // and a copy would still show. The comparison with the reference then covers the other
        // channels.
        EXPECT_EQ(got[0], k.red) << where(c, k.shape, k.s, k.coord);
        EXPECT_EQ(got[3], bits(1.0f)) << where(c, k.shape, k.s, k.coord);
        EXPECT_EQ(got, want_read(t, k.s, k.coord)) << where(c, k.shape, k.s, k.coord);
    }
    // The 1D clamp-to-border routines blend inside pairs on the stored values too.
    for (bool array : {false, true}) {
        TestImage t(array ? LShape::Array2d : LShape::Image2d, 8, 1, array ? 3 : 1, Guard::After);
        t.put(3, 0, array ? 2 : 0, {257, 0, 0});
        t.put(4, 0, array ? 2 : 0, {258, 0, 0});
        for (bool norm : {false, true}) {
            // 0.5 * 8 = 4.0, so both forms of x blend texels 3 and 4 equally. Lane 2 selects layer
            // 2 of the array, where the two texels were put; for the plain 1D routine it is a lane
            // without meaning.
            const float lanes[4] = {norm ? 0.5f : 4.0f, 0.5f, 2.0f, kNaN};
            EXPECT_EQ(call_slot(c, slot_1d(norm, array), t.img->descriptor(), lanes)[0], kPair)
                << c.isa << (array ? " 1d array" : " 1d") << (norm ? " normalised" : "");
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Clamp to border: alpha is the weight of the inside texels.
TEST_P(LinearReads, BorderAlphaIsCoverage) {
    const Copy& c = GetParam();
    struct Case {
        LShape shape;
        float coord[3];
        float alpha;  // 0 with all channels zero: nothing inside
    };
    // Alpha is the product of the inside weights of the axes. (0.25, 0.25) has texel -1 at weight
    // 0.25 on both axes, which leaves 0.75 * 0.75 = 0.5625; with a third such axis it is 0.421875.
    // At -0.25 the position is -0.75, so texel 0 gets 0.25. At -2.0 both neighbours lie outside
    // and nothing is left.
    const Case cases[] = {
        {LShape::Image2d, {7.75f, 5.5f, 0}, 0.75f},
        {LShape::Image2d, {0.25f, 0.25f, 0}, 0.5625f},
        {LShape::Image2d, {3.5f, 7.75f, 0}, 0.75f},
        {LShape::Image2d, {-0.25f, 3.5f, 0}, 0.25f},
        {LShape::Image2d, {-2.0f, 3.5f, 0}, 0.0f},
        {LShape::Image2d, {3.5f, 9.0f, 0}, 0.0f},
        {LShape::Image3d, {1.5f, 1.5f, -0.25f}, 0.25f},
        {LShape::Image3d, {1.5f, 1.5f, 8.25f}, 0.25f},
        {LShape::Image3d, {1.5f, 7.25f, 7.75f}, 0.75f},
        {LShape::Image3d, {0.25f, 0.25f, 0.25f}, 0.421875f},
        {LShape::Image3d, {1.5f, 1.5f, -2.0f}, 0.0f},
        {LShape::Image3d, {9.0f, 3.5f, 3.5f}, 0.0f},
        {LShape::Array2d, {3.5f, 7.75f, 0.0f}, 0.75f},
        {LShape::Array2d, {0.25f, 0.25f, 3.0f}, 0.5625f},
        {LShape::Array2d, {-2.0f, 3.5f, 1.0f}, 0.0f},
    };
    for (const Case& k : cases) {
        TestImage t(k.shape, 8, 8, k.shape == LShape::Image2d ? 1 : (k.shape == LShape::Array2d ? 4 : 8),
                    Guard::After);
        for (bool norm : {false, true}) {
            const Sampler s{Mode::Border, norm, true};
            float coord[3] = {k.coord[0], k.coord[1], k.coord[2]};
            // The loop below divides these axes alone: an array's layer is passed as it stands,
            // also with normalised coordinates.
            const int axes = k.shape == LShape::Image3d ? 3 : 2;
            if (norm) {
                for (int a = 0; a < axes; ++a) coord[a] /= 8.0f;  // exact: a power of two
            }
            ref::LinearPath path;
            const Lanes want = want_read(t, s, coord, &path);
            // Makes sure that each coordinate really brings the reference to the border blend; a
            // wrong entry in the table could otherwise test an ordinary interior read.
            EXPECT_EQ(path, ref::LinearPath::BorderTexels);
            const Lanes got = call_read(c, t, s, coord);
            EXPECT_EQ(got, want) << where(c, k.shape, s, coord);
            EXPECT_EQ(got[3], bits(k.alpha)) << where(c, k.shape, s, coord);
            // With nothing inside, the colour channels must be zero too, and as bits, so a -0.0
            // would fail.
            if (k.alpha == 0.0f) {
                EXPECT_EQ(got, (Lanes{0, 0, 0, 0})) << where(c, k.shape, s, coord);
            }
        }
    }
    // (7.75, 5.5): each channel c + 0.25 * (0 - c) of the scaled texel.
    TestImage t(LShape::Image2d, 8, 8, 1, Guard::After);
    // Position 7.25 gives texel 7 the weight 0.75 and the border 0.25, while y = 5.5 is a row
    // centre and adds no second blend.
    t.put(7, 5, 0, {1000, 2000, 3000});
    const float coord[3] = {7.75f, 5.5f, 0};
    const Lanes got = call_read(c, t, Sampler{Mode::Border, false, true}, coord);
    const uint16_t stored[3] = {1000, 2000, 3000};
    for (int ch = 0; ch < 3; ++ch) {
        const float v = ref::read_channel(stored[ch]);
        // The expression keeps the form of the blend. The shorter 0.75f * v is equal on paper but
        // may round differently, and the comparison is on bits.
        EXPECT_EQ(got[ch], bits(v + 0.25f * (0.0f - v))) << c.isa << " channel " << ch;
    }
}

TEST_P(LinearReads, OneDimensionalBorderTable) {
    const Copy& c = GetParam();
    struct Case {
        float x;
        float alpha;
    };
    // Three quarters at 7.75, because position 7.25 leaves weight 0.25 to texel 8; one quarter at
    // 8.25, where texel 8 has 0.75. At -0.5 and 8.5 the position falls exactly on texel -1 or 8,
    // so nothing inside counts. NaN, infinite and far-away x have to end as transparent black as
    // well.
    const Case cases[] = {{3.5f, 1.0f},  {3.75f, 1.0f}, {0.25f, 0.75f}, {-0.25f, 0.25f},
                          {7.75f, 0.75f}, {8.25f, 0.25f}, {-0.5f, 0.0f},  {8.5f, 0.0f},
                          {-3.7f, 0.0f},  {kNaN, 0.0f},   {kInf, 0.0f},   {-kInf, 0.0f},
                          {1e10f, 0.0f},  {-1e10f, 0.0f}};
    for (bool array : {false, true}) {
        TestImage t(array ? LShape::Array2d : LShape::Image2d, 8, 1, array ? 4 : 1, Guard::After);
        for (bool norm : {false, true}) {
            for (const Case& k : cases) {
                const float x = norm ? k.x / 8.0f : k.x;
                const float coord[3] = {x, 0.5f, 2.0f};
                // The reference gets the natural y of 0.5, while the array routine gets 7.0 for an
                // image one row high: the result must not depend on that lane. Lane 3 is NaN for
                // the same reason.
                const float lanes[4] = {x, array ? 7.0f : 0.5f, 2.0f, kNaN};
                const Lanes got = call_slot(c, slot_1d(norm, array), t.img->descriptor(1), lanes);
                const Lanes want = ref::read_1d_border(norm, array, coord, t.extent, t.fetch());
                const std::string what = std::string(c.isa) + (array ? " 1d array" : " 1d") +
                                         (norm ? " normalised x " : " x ") + std::to_string(k.x);
                EXPECT_EQ(got, want) << what << "\n got " << hex(got) << "\n want " << hex(want);
                EXPECT_EQ(got[3], bits(k.alpha)) << what;
                if (k.alpha == 0.0f) {
                    EXPECT_EQ(got, (Lanes{0, 0, 0, 0})) << what;
                }
            }
        }
    }
    // Normalised: x = 0.0625 is T(0) exactly.
    TestImage t(LShape::Image2d, 8, 1, 1, Guard::After);
    // 0.0625 * 8 = 0.5 is the centre of texel 0, so no blend may touch the value.
    const float lanes[4] = {0.0625f, 0.5f, kNaN, kNaN};
    EXPECT_EQ(call_slot(c, slot_1d(true, false), t.img->descriptor(), lanes), ref::float_result(t.at(0, 0)));
}

// ---------------------------------------------------------------------------------------------
// The cases the read design lists, per shape, against the reference and, for texel centres,
// against the plain converted texel.
TEST_P(LinearReads, EdgeCaseCoordinates) {
    const Copy& c = GetParam();
    struct Case {
        LShape shape;
        float coord[3];
        bool normalizedOnly;
    };
    // Unmarked cases also run with normalised samplers, where 3.5 stands for three and a half
    // periods. The marked ones aim at the seam and the centres of a period of 1: x = 0.0 lies
    // between texels 7 and 0, and 0.5625 is the centre of texel 4.
    const Case cases[] = {
        {LShape::Image2d, {3.5f, 5.5f, 0}, false},     {LShape::Image2d, {3.75f, 5.5f, 0}, false},
        {LShape::Image2d, {3.5f, 5.75f, 0}, false},    {LShape::Image2d, {3.75f, 5.75f, 0}, false},
        {LShape::Image2d, {7.5f, 7.5f, 0}, false},     {LShape::Image2d, {-3.0f, 9.0f, 0}, false},
        {LShape::Image2d, {kNaN, kNaN, 0}, false},     {LShape::Image2d, {7.75f, 5.5f, 0}, false},
        {LShape::Image2d, {0.25f, 0.25f, 0}, false},   {LShape::Image2d, {0.0f, 0.5625f, 0}, true},
        {LShape::Image2d, {0.5f, 0.0f, 0}, true},      {LShape::Image2d, {1.0f, 0.25f, 0}, true},
        {LShape::Image2d, {0.0f, 0.0f, 0}, true},      {LShape::Image2d, {1.0f, 1.0f, 0}, true},
        {LShape::Image3d, {3.5f, 5.5f, 2.5f}, false},  {LShape::Image3d, {3.5f, 5.5f, 2.75f}, false},
        {LShape::Image3d, {3.75f, 5.5f, 2.75f}, false}, {LShape::Image3d, {3.75f, 5.75f, 2.75f}, false},
        {LShape::Image3d, {7.5f, 7.5f, 7.5f}, false},  {LShape::Image3d, {3.5f, 5.5f, kNaN}, false},
        {LShape::Image3d, {3.5f, 5.5f, kInf}, false},  {LShape::Image3d, {3.5f, 5.5f, -kInf}, false},
        {LShape::Image3d, {0.0f, 0.5625f, 0.5625f}, true}, {LShape::Image3d, {0.0f, 0.5625f, 0.6f}, true},
        {LShape::Image3d, {0.5f, 0.0f, 0.0f}, true},   {LShape::Image3d, {0.0f, 0.0f, 0.0f}, true},
        {LShape::Image3d, {1.0f, 1.0f, 1.0f}, true},   {LShape::Image3d, {0.25f, 0.5f, 1.0f}, true},
        {LShape::Array2d, {3.5f, 5.5f, 2.0f}, false},  {LShape::Array2d, {1.5f, 2.5f, 1.5f}, false},
        {LShape::Array2d, {7.5f, 7.5f, 3.0f}, false},  {LShape::Array2d, {3.75f, 5.5f, 1.0f}, false},
        {LShape::Array2d, {0.0f, 0.5625f, 1.0f}, true}, {LShape::Array2d, {0.0f, 0.6f, 1.0f}, true},
        {LShape::Array2d, {0.5f, 0.0f, 1.0f}, true},   {LShape::Array2d, {1.0f, 0.25f, 3.0f}, true},
        {LShape::Array2d, {0.4375f, 0.6875f, 0.4f}, true}, {LShape::Array2d, {0.4375f, 0.6875f, 2.0f}, true},
    };
    for (const Case& k : cases) {
        const int depth = k.shape == LShape::Image2d ? 1 : (k.shape == LShape::Array2d ? 4 : 8);
        for (Guard g : {Guard::After, Guard::Before}) {
            // The padding separates the pitches from the tightly packed size, so a routine that
            // worked out its step from the width or height would read other texels. Both guard
            // positions are used because one catches a read past the end and the other a read
            // before the start.
            TestImage t(k.shape, 8, 8, depth, g, 4, 6);
            for (Sampler s : kLinearSamplers) {
                if (k.normalizedOnly && !s.normalized) continue;
                // One table serves all settings, so combinations for which the library promises no
                // colour are passed over here.
                if (!owed(t, s, k.coord)) continue;
                const Lanes want = want_read(t, s, k.coord);
                // One expected value for three junk keys: a result that follows an unused lane or
                // descriptor field differs in at least one of the calls.
                for (unsigned j = 0; j < 3; ++j) {
                    EXPECT_EQ(call_read(c, t, s, k.coord, j), want)
                        << where(c, k.shape, s, k.coord) << " junk " << j;
                }
            }
        }
    }
    // Every axis on a texel centre returns the converted texel itself, in every setting.
    for (LShape sh : {LShape::Image2d, LShape::Image3d, LShape::Array2d}) {
        TestImage t(sh, 8, 8, sh == LShape::Image2d ? 1 : 4, Guard::After);
        for (Sampler s : kLinearSamplers) {
            const float scale = s.normalized ? 8.0f : 1.0f;
            // The depth is 4 here, so the slice centre 2.5 is divided by 4 and not by 8 when
            // normalised. The layer is given as 2.0 in each setting.
            const float coord[3] = {3.5f / scale, 5.5f / scale,
                                    sh == LShape::Array2d ? 2.0f : 2.5f / (s.normalized ? 4.0f : 1.0f)};
            EXPECT_EQ(call_read(c, t, s, coord), ref::float_result(t.at(3, 5, sh == LShape::Image2d ? 0 : 2)))
                << where(c, sh, s, coord);
        }
    }
}

// The blend order is x, then y within each slice, then z: with y and z swapped the last bit
// differs for some texels, and the read must take the x, y, z order.
TEST_P(LinearReads, TrilinearOrderXYZ) {
    const Copy& c = GetParam();
    TestImage t(LShape::Image3d, 8, 8, 8, Guard::After);
    const float coord[3] = {3.8f, 5.7f, 2.9f};  // columns 3, 4; rows 5, 6; slices 2, 3
    const ref::Extent& e = t.extent;
    const Sampler s{Mode::Edge, false, true};
    const ref::Axis ax = ref::linear_axis(s, coord[0], e.size[0], e.maxIndex[0]);
    const ref::Axis ay = ref::linear_axis(s, coord[1], e.size[1], e.maxIndex[1]);
    const ref::Axis az = ref::linear_axis(s, coord[2], e.size[2], e.maxIndex[2]);
    Rng rng(77);
    int found = 0;
    for (int attempt = 0; attempt < 2000 && found < 20; ++attempt) {
        t.img->fill_random(rng.next());
        // The pair from columns 3 and 4 on row j of slice k, blended on the stored values; both
        // candidate orders start from these same four pairs.
        auto P = [&](int j, int k) { return ref::pair_texels(t.at(3, j, k), t.at(4, j, k), ax.w); };
        const auto xyz = ref::lerp(ref::lerp(P(5, 2), P(6, 2), ay.w), ref::lerp(P(5, 3), P(6, 3), ay.w), az.w);
        const auto xzy = ref::lerp(ref::lerp(P(5, 2), P(5, 3), az.w), ref::lerp(P(6, 2), P(6, 3), az.w), ay.w);
        // For images where both orders end in the same bits a comparison would prove nothing, so
        // they are skipped. The search ends after 20 telling images or 2000 tries.
        if (ref::lanes_of(xyz) == ref::lanes_of(xzy)) continue;
        ++found;
        EXPECT_EQ(call_read(c, t, s, coord), ref::lanes_of(xyz)) << c.isa;
    }
    // Without this the test would pass without a single comparison if no random image told the two
    // orders apart.
    EXPECT_GT(found, 0);
}

// ---------------------------------------------------------------------------------------------
// Layer selection: lane 2 as passed, rounded with ties to even, limited to [0, L - 1], in every
// linear setting of 2D arrays and in the 1D-array clamp-to-border reads.
TEST_P(LinearReads, LayerSelection) {
    const Copy& c = GetParam();
    struct Case {
        float z;
        int32_t layer;
    };
    // Ties go to the even layer: 0.5 gives 0, 1.5 gives 2 and 2.5 gives 2, while the next float
    // above 2.5 gives 3. Values beyond the ends stick to layer 0 or 3. NaN of either sign selects
    // the last layer, and so does 0x7F812345, a NaN with its quiet bit clear.
    const Case cases[] = {
        {-kInf, 0}, {-1.0e10f, 0}, {-1.5f, 0}, {-0.6f, 0}, {-0.5f, 0}, {-0.0f, 0}, {0.0f, 0},
        {std::nextafter(0.5f, 0.0f), 0}, {0.5f, 0}, {0.6f, 1}, {std::nextafter(1.5f, 0.0f), 1},
        {1.5f, 2}, {2.5f, 2}, {std::nextafter(2.5f, 3.0f), 3}, {3.5f, 3}, {100.0f, 3},
        {8388609.0f, 3}, {2147483648.0f, 3}, {1.0e10f, 3}, {kInf, 3}, {kNaN, 3}, {-kNaN, 3},
        {from_bits(0x7F812345u), 3}, {5.0f, 3}, {-3.0f, 0}, {-7.0f, 0},
    };
    TestImage t(LShape::Array2d, 8, 8, 4, Guard::After, 2, 10);
    // One row high, for the 1D array routines, and with other padding than t.
    TestImage t1(LShape::Array2d, 8, 1, 4, Guard::After, 6, 4);
    for (const Case& k : cases) {
        // Checks the table against the reference's own choice first, so that a wrong entry is not
        // taken for a failure of a copy.
        ASSERT_EQ(ref::select_layer(k.z, 4.0f), k.layer) << k.z;
        for (Sampler s : kLinearSamplers) {
            // The centre of texel (3, 5), where filtering leaves the texel unchanged and the layer
            // is all that is left to decide the result.
            const float x = s.normalized ? 3.5f / 8 : 3.5f, y = s.normalized ? 5.5f / 8 : 5.5f;
            const float coord[3] = {x, y, k.z};
            EXPECT_EQ(call_read(c, t, s, coord), ref::float_result(t.at(3, 5, k.layer)))
                << where(c, t.shape, s, coord);
            // Inside the layer, next to the border: still the layer's texels only.
            const float edge[3] = {s.normalized ? 7.75f / 8 : 7.75f, y, k.z};
            if (owed(t, s, edge)) {
                EXPECT_EQ(call_read(c, t, s, edge), want_read(t, s, edge)) << where(c, t.shape, s, edge);
            }
        }
        for (bool norm : {false, true}) {
            // y is NaN, since a 1D array has no such coordinate and must not let it reach the
            // address.
            const float lanes[4] = {norm ? 3.5f / 8 : 3.5f, kNaN, k.z, kNaN};
            EXPECT_EQ(call_slot(c, slot_1d(norm, true), t1.img->descriptor(), lanes),
                      ref::float_result(t1.at(3, 0, k.layer)))
                << c.isa << " 1d array layer lane " << k.z;
        }
    }
    // One layer: every layer coordinate reads layer 0.
    TestImage one(LShape::Array2d, 8, 8, 1, Guard::After);
    for (const Case& k : cases) {
        const float coord[3] = {3.5f, 5.5f, k.z};
        EXPECT_EQ(call_read(c, one, Sampler{Mode::Edge, false, true}, coord), ref::float_result(one.at(3, 5, 0)));
    }
}

// ---------------------------------------------------------------------------------------------
// Hostile coordinates against guard pages: clamp to edge and clamp to border read nothing outside
// the image for any input, repeat and mirrored repeat neither. Owed colours are compared.
const float kHostile[] = {kNaN, -kNaN, kInf, -kInf, 1e30f, -1e30f, 2147483648.0f, -2147483648.0f,
                          4294967296.0f, 1e10f, -1e10f, 0.0f, -0.0f, 1.0f, -1e-9f, 0.999999f,
                          8.0f, 8.4999f, -0.5f, 0.5f};
// Twenty values, which makes 400 pairs for a 2D image and 8000 triples for the other shapes.
constexpr std::size_t kHostileCount = sizeof kHostile / sizeof kHostile[0];

struct Outcome {
    int bad = 0;
    // The text is kept inside the struct, so it can be read from the shared buffer after the child
    // has ended. A std::string would leave its characters in the child's own heap.
    char first[200] = {};
};

// Runs body in a child, so that touching a guard page ends the child and not the whole test
// program. The counters live in buf, where the parent reads them afterwards. Both the child's end
// and the number of mismatches are checked.
void run_guarded(const std::function<void(Outcome&)>& body, const std::string& what) {
    GuardedBuffer buf(sizeof(Outcome));
    auto* out = new (buf.data()) Outcome();
    const ChildOutcome o = in_child([&] { body(*out); });
    // Comes before the count, which means little if the child stopped halfway. ASSERT leaves just
    // this function, so the caller's remaining settings still run.
    ASSERT_TRUE(o.clean()) << what << ": " << o.describe();
    EXPECT_EQ(out->bad, 0) << what << ": " << out->first;
}

void note(Outcome& o, const std::string& s) {
    // Counts each mismatch but keeps the text of the first, cut to the size of the buffer. One
    // message is enough to reproduce the case, and thousands may follow it.
    if (o.bad++ == 0) std::snprintf(o.first, sizeof o.first, "%s", s.c_str());
}

TEST_P(LinearReads, GuardPagesWithHostileCoordinates) {
    const Copy& c = GetParam();
    struct Geometry {
        int w, h, d;
    };
    // A single texel, where each neighbour is the texel itself or outside; an 8 by 8 image that
    // matches the table's 8.0 and 8.4999; and a small one whose three extents are not all equal.
    const Geometry geometries[] = {{1, 1, 1}, {8, 8, 3}, {3, 2, 2}};
    for (LShape sh : {LShape::Image2d, LShape::Image3d, LShape::Array2d}) {
        for (const Geometry& geo : geometries) {
            for (Guard g : {Guard::After, Guard::Before}) {
                TestImage t(sh, geo.w, geo.h, sh == LShape::Image2d ? 1 : geo.d, g);
                for (Sampler s : kLinearSamplers) {
                    if (s.mode == Mode::None) continue;  // its limits are the caller's
                    // The label shows the first three hostile values merely as a heading; the
                    // coordinates that really failed are in the text kept by note.
                    run_guarded(
                        [&](Outcome& out) {
                            const std::size_t n = kHostileCount;
                            const std::size_t total = sh == LShape::Image2d ? n * n : n * n * n;
                            for (std::size_t i = 0; i < total; ++i) {
                                // i is read as a number in base 20, one digit per axis, so each
                                // combination comes up once. i = 427 takes entries 7, 1 and 1.
                                float coord[3] = {kHostile[i % n], kHostile[(i / n) % n],
                                                  sh == LShape::Image2d ? 0.0f : kHostile[(i / n / n) % n]};
                                if (s.normalized) {
                                    // The layer is divided as well. That does no harm, because the
                                    // call and the reference get the same coord, and the values
                                    // stay hostile.
                                    for (float& v : coord) v = v / 8.0f;
                                }
                                // The call is made before owed is asked: a read without a promised
                                // colour must still keep off the guard pages.
                                const Lanes got = call_read(c, t, s, coord, static_cast<unsigned>(i));
                                if (owed(t, s, coord)) {
                                    const Lanes want = want_read(t, s, coord);
                                    if (got != want) note(out, where(c, sh, s, coord) + " got " + hex(got) + " want " + hex(want));
                                }
                            }
                        },
                        where(c, sh, s, kHostile) + " w" + std::to_string(geo.w) +
                            (g == Guard::After ? " guard after" : " guard before"));
                }
            }
        }
    }
    // The 1D clamp-to-border routines, x and layer hostile, y the natural 0.
    for (bool array : {false, true}) {
        for (Guard g : {Guard::After, Guard::Before}) {
            for (int w : {1, 5}) {
                TestImage t(array ? LShape::Array2d : LShape::Image2d, w, 1, array ? 3 : 1, g, 8);
                for (bool norm : {false, true}) {
                    run_guarded(
                        [&](Outcome& out) {
                            for (float x : kHostile) {
                                for (float z : kHostile) {
                                    const float lanes[4] = {norm ? x / 8 : x, 0.0f, z, kNaN};
                                    const Lanes got = call_slot(c, slot_1d(norm, array), t.img->descriptor(), lanes);
                                    const Lanes want = ref::read_1d_border(norm, array, lanes, t.extent, t.fetch());
                                    // The test is on the coordinate in texels, because that is
                                    // where NaN or infinity would enter the blend. Those inputs
                                    // have their own check below.
                                    if (got != want && std::isfinite(norm ? lanes[0] * w : lanes[0]))
                                        note(out, "x " + std::to_string(x) + " got " + hex(got) + " want " + hex(want));
                                    // For NaN and infinite x the routines owe transparent black,
                                    // whatever the layer is.
                                    if (!std::isfinite(x) && got != (Lanes{0, 0, 0, 0}))
                                        note(out, "non-finite x gave " + hex(got));
                                }
                            }
                        },
                        std::string(c.isa) + (array ? " 1d array" : " 1d") + (norm ? " normalised" : ""));
                }
            }
        }
    }
}

// A 1D image whose row pitch is not zero, starting right after a guard page: y = 0 (and any other
// y) reads row 0 and nothing before it.
TEST_P(LinearReads, OneDimensionalImageHasNoRowTerm) {
    const Copy& c = GetParam();
    TestImage t(LShape::Image2d, 8, 1, 1, Guard::Before, 96);
    // With a pitch of zero a row term would vanish by itself and the test could not notice one.
    ASSERT_NE(t.img->row_pitch(), 0);
    for (bool norm : {false, true}) {
        run_guarded(
            [&](Outcome& out) {
                // If y entered the address, -1 would reach into the guard page before the image
                // and 7 would go well past the single row. NaN and minus infinity cover what a
                // conversion to an integer could make of them.
                for (float y : {0.0f, 0.5f, -1.0f, 7.0f, kNaN, -kInf}) {
                    for (float x : {0.25f, 0.5f, 0.75f, 1.0f, 3.5f, 3.75f, 7.5f, 7.75f, -0.25f}) {
                        const float lanes[4] = {norm ? x / 8 : x, y, kNaN, kNaN};
                        const Lanes got = call_slot(c, slot_1d(norm, false), t.img->descriptor(), lanes);
                        const Lanes want = ref::read_1d_border(norm, false, lanes, t.extent, t.fetch());
                        if (got != want) note(out, "x " + std::to_string(x) + " y " + std::to_string(y));
                    }
                }
            },
            std::string(c.isa) + " 1d row term" + (norm ? " normalised" : ""));
    }
}

// Extents above 2^23: u = N rounds u' up to N, which must still name the last texel.
TEST_P(LinearReads, WideImageStaysInside) {
    const Copy& c = GetParam();
    // 8388610 texels, and at six bytes each about 50 MB per image. Above 2^23 floats are whole
    // numbers, so the half texel that the filter subtracts cannot be represented.
    const int w = (1 << 23) + 2;
    for (Guard g : {Guard::After, Guard::Before}) {
        TestImage t(LShape::Image2d, w, 1, 1, g);
        const float n = static_cast<float>(w);
        struct Case {
            Sampler s;
            float x;
        };
        // n - 0.5f, the last texel's centre, has no float of its own: 8388609.5 is a tie and
        // rounds to the even 8388610, which is n again. The index must still end at 8388609.
        const Case cases[] = {
            {{Mode::Edge, false, true}, n},        {{Mode::Edge, false, true}, kInf},   {{Mode::Edge, false, true}, kNaN},
            {{Mode::Edge, true, true}, 1.0f},      {{Mode::Edge, true, true}, kNaN},    {{Mode::Repeat, true, true}, -1e-9f},
            {{Mode::Repeat, true, true}, kNaN},    {{Mode::Repeat, true, true}, 0.0f},  {{Mode::Mirror, true, true}, 1.0f},
            {{Mode::Mirror, true, true}, kNaN},    {{Mode::Border, false, true}, n},    {{Mode::Border, true, true}, 1.0f},
            {{Mode::Edge, false, true}, 0.0f},     {{Mode::Edge, false, true}, n - 0.5f},
        };
        run_guarded(
            [&](Outcome& out) {
                for (const Case& k : cases) {
                    const float coord[3] = {k.x, 0.5f, 0.0f};
                    const Lanes got = call_read(c, t, k.s, coord);
                    // There is no filter by owed here, so the NaN and infinity rows too must name
                    // the same texels as the reference.
                    const Lanes want = want_read(t, k.s, coord);
                    if (got != want) note(out, where(c, t.shape, k.s, coord));
                }
            },
            std::string(c.isa) + " wide image");
    }
}

// ---------------------------------------------------------------------------------------------
// Seeded random images and coordinates, with junk in every lane and field that must not matter.
float random_coord(Rng& rng, float n, bool normalized, bool inside = false) {
    float v;
    const int kind = rng.range(0, 99);
    if (inside) {
        // Address mode none: between the first and the last texel centre.
        v = kind < 30 ? 0.5f + 0.25f * static_cast<float>(rng.range(0, 4 * (static_cast<int32_t>(n) - 1)))
                      : 0.5f + (n - 1.0f) * static_cast<float>(rng.u32() >> 8) / 16777216.0f;
        return normalized ? v / n : v;
    }
    if (kind < 4) {
        // Returned as it stands, without the division by n, so normalised settings meet the raw
        // hostile values.
        v = kHostile[rng.range(0, kHostileCount - 1)];
        return v;
    }
    if (kind < 30) {
        // Texel centres, quarters and edges.
        v = static_cast<float>(rng.range(-2, static_cast<int32_t>(n) + 2)) + 0.25f * rng.range(0, 3);
    } else {
        // Reaches one and a half texels beyond either end, for n = 8 from -1.5 to 9.5, so the
        // border, the clamp and the wrap all come up.
        v = -1.5f + (n + 3.0f) * static_cast<float>(rng.u32() >> 8) / 16777216.0f;
    }
    if (normalized) {
        v = v / n;
        // Whole periods leave a repeated coordinate at the same place up to rounding, and odd ones
        // swap the direction of a mirrored one.
        if (rng.chance(5)) v += static_cast<float>(rng.range(-3, 3));  // other periods
    }
    return v;
}

TEST_P(LinearReads, RandomAgainstReference) {
    const Copy& c = GetParam();
    // The seed is fixed and made anew for each copy, and no draw depends on the copy, so all of
    // them see the same images and coordinates and a failure can be repeated.
    Rng rng(0x11EA5);
    for (int round = 0; round < 40; ++round) {
        for (LShape sh : {LShape::Image2d, LShape::Image3d, LShape::Array2d}) {
            // Extents start at 1, where both neighbours of an axis can be the same texel, and
            // include sizes that are not powers of two, so normalised coordinates have to be
            // rounded.
            const int w = rng.range(1, 9), h = rng.range(1, 9), d = sh == LShape::Image2d ? 1 : rng.range(1, 5);
            TestImage t(sh, w, h, d, rng.chance(50) ? Guard::After : Guard::Before, 2 * rng.range(0, 6),
                        2 * rng.range(0, 6));
            t.img->fill_random(rng.next());
            for (Sampler s : kLinearSamplers) {
                int checked = 0;
                for (int i = 0; i < 150; ++i) {
                    float coord[3];
                    for (int a = 0; a < 3; ++a) {
                        // Address mode none leaves it to the caller to stay inside, so its
                        // coordinates are drawn between the first and last centre.
                        coord[a] = random_coord(rng, t.extent.size[a], s.normalized, s.mode == Mode::None);
                    }
                    // Replaces the drawn value by a layer from -1 up to d. With d = 3 that
                    // includes values below 0 and values from 2.5 on, which have to be limited to
                    // layers 0 and 2.
                    if (sh == LShape::Array2d) coord[2] = -1.0f + (d + 1.0f) * (rng.u32() >> 8) / 16777216.0f;
                    if (!owed(t, s, coord)) continue;
                    ++checked;
                    const Lanes want = want_read(t, s, coord);
                    const Lanes got = call_read(c, t, s, coord, rng.u32());
                    // ASSERT stops at the first mismatch, since the remaining rounds would mostly
                    // repeat the same message.
                    ASSERT_EQ(got, want) << where(c, sh, s, coord) << " image " << w << "x" << h << "x" << d
                                         << "\n got  " << hex(got) << "\n want " << hex(want);
                }
                // Shows that the filter by owed let something through; a setting whose coordinates
                // were all skipped would otherwise pass untested.
                EXPECT_GT(checked, 0);
            }
            // The 1D clamp-to-border routines read row 0 of the same memory (of the layer).
            if (sh != LShape::Image3d) {
                const bool array = sh == LShape::Array2d;
                for (bool norm : {false, true}) {
                    for (int i = 0; i < 100; ++i) {
                        const float lanes[4] = {random_coord(rng, t.extent.size[0], norm),
                                                array ? junk(rng.u32()) : 0.5f,
                                                -1.0f + (d + 1.0f) * (rng.u32() >> 8) / 16777216.0f,
                                                junk(rng.u32())};
                        // Non-finite positions are left to the guard page test, which asks for
                        // transparent black there.
                        if (!std::isfinite(norm ? lanes[0] * t.extent.size[0] : lanes[0])) continue;
                        const Lanes want = ref::read_1d_border(norm, array, lanes, t.extent, t.fetch());
                        const Lanes got = call_slot(c, slot_1d(norm, array), t.img->descriptor(rng.u32() % 5), lanes);
                        ASSERT_EQ(got, want) << c.isa << (array ? " 1d array" : " 1d") << " x " << lanes[0]
                                             << " layer " << lanes[2] << "\n got  " << hex(got)
                                             << "\n want " << hex(want);
                    }
                }
            }
        }
    }
}

// The copies agree bit for bit, also on inputs for which no particular colour is owed (clamp to
// border with NaN or infinite coordinates, far-away repeats).
TEST(LinearReadsAcrossCopies, AgreeOnHostileInputs) {
    const auto& copies = runnable_copies();
    if (copies.size() < 2) GTEST_SKIP() << "one copy runs here";
    for (LShape sh : {LShape::Image2d, LShape::Image3d, LShape::Array2d}) {
        TestImage t(sh, 5, 4, sh == LShape::Image2d ? 1 : 3, Guard::After);
        for (Sampler s : kLinearSamplers) {
            // Without an address mode these coordinates would lead outside the image, which the
            // caller has to prevent.
            if (s.mode == Mode::None) continue;
            for (std::size_t i = 0; i < kHostileCount * kHostileCount; ++i) {
                // z follows x through i * 7 modulo 20. As 7 and 20 share no factor, all twenty z
                // values come up within each run of x, without a third loop.
                const float coord[3] = {kHostile[i % kHostileCount], kHostile[i / kHostileCount],
                                        kHostile[(i * 7) % kHostileCount]};
                // The first copy sets the measure, not the reference, because for many of these
                // inputs no colour is promised and agreement is all that can be asked.
                const Lanes first = call_read(copies[0], t, s, coord);
                for (std::size_t k = 1; k < copies.size(); ++k) {
                    EXPECT_EQ(call_read(copies[k], t, s, coord), first)
                        << where(copies[k], sh, s, coord) << " against " << copies[0].isa;
                }
            }
        }
    }
}

// Makes one instance of each TEST_P per copy that this processor runs, and copy_param_name gives
// the instances their names.
INSTANTIATE_TEST_SUITE_P(Copies, LinearReads, ::testing::ValuesIn(runnable_copies()),
                         copy_param_name);

}  // namespace
