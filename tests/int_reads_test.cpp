// Reads at integer coordinates of 2D and 3D images, float, signed and unsigned results, through
// their table slots, against the reference model.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <sstream>

#include "harness.h"
#include "texel_reference.h"

namespace {

using namespace u16test;
using unorm16_rgbx::ReadFloatAtIntFn;
using unorm16_rgbx::ReadIntAtIntFn;

// Signed and Unsigned results go through the same call signature and share one expected value, so
// for those two only the table slot differs. Float selects the other signature and the normalised
// expectation.
enum class Result { Float, Signed, Unsigned };

// One row describes the routines that share a dimension and a result type; the tests walk kBlocks
// and pick the rows whose dims match the image.
struct IntReadBlock {
    // Slot of the routine for mode value 0. call_read adds the integer value of ref::Mode, so a
    // block's routines must sit in consecutive slots in that enum's order.
    std::size_t first;  // transposed table
    int dims;
    Result result;
    const char* name;
};
const IntReadBlock kBlocks[] = {
    {unorm16_rgbx::transposed_slots::kRead_2d_fi, 2, Result::Float, "read_2d_fi"},
    {unorm16_rgbx::transposed_slots::kRead_3d_fi, 3, Result::Float, "read_3d_fi"},
    {unorm16_rgbx::transposed_slots::kRead_2d_ii, 2, Result::Signed, "read_2d_ii"},
    {unorm16_rgbx::transposed_slots::kRead_3d_ii, 3, Result::Signed, "read_3d_ii"},
    {unorm16_rgbx::transposed_slots::kRead_2d_ui, 2, Result::Unsigned, "read_2d_ui"},
    {unorm16_rgbx::transposed_slots::kRead_3d_ui, 3, Result::Unsigned, "read_3d_ui"},
};
constexpr ref::Mode kModes[] = {ref::Mode::None, ref::Mode::Border, ref::Mode::Edge};
// Indexed by the integer value of ref::Mode, so the order must follow that enum. Border goes by
// the name "clamp" here.
const char* const kModeNames[] = {"clamp_none", "clamp", "clamp_edge"};

// The four lanes of the coordinate register in the order x, y, z, unused. For 2D images lane 2 is
// no axis either and may hold anything.
struct Coord {
    int32_t lane[4];
};

// Calls one routine through its table slot and returns the four result lanes as raw 32-bit
// patterns. Comparisons are therefore exact to the bit: a float off by one unit in the last place,
// or a negative zero, counts as different.
ref::Lanes call_read(const Copy& c, const IntReadBlock& b, ref::Mode mode,
                     const ImageDescriptor* desc, const Coord& at) {
    const void* fn = c.transposed[b.first + static_cast<int>(mode)];
    // _mm_set_epi32 takes the highest lane first, so the reversed arguments put x in lane 0.
    const __m128i coord = _mm_set_epi32(at.lane[3], at.lane[2], at.lane[1], at.lane[0]);
    ref::Lanes out{};
    if (b.result == Result::Float) {
        const __m128 r = reinterpret_cast<ReadFloatAtIntFn>(const_cast<void*>(fn))(desc, coord);
        float f[4];
        _mm_storeu_ps(f, r);
        // Copies the bits and converts nothing: 1.0f arrives as 0x3F800000, not as 1.
        std::memcpy(out.data(), f, 16);
    } else {
        const __m128i r = reinterpret_cast<ReadIntAtIntFn>(const_cast<void*>(fn))(desc, coord);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data()), r);
    }
    return out;
}

// Computes what the reference model says the read must return, from the same pixel memory the
// routine sees. It never goes through the tables.
ref::Lanes expected_read(const Image& img, const IntReadBlock& b, ref::Mode mode,
                         const Coord& at) {
    // Highest valid index per axis, not the extent: width 5 gives 4.
    const int32_t m[3] = {img.shape().width - 1, img.shape().height - 1, img.shape().depth - 1};
    const auto idx = ref::int_coord_address(mode, at.lane, m, b.dims);
    // An empty address means that the coordinate selects no texel, so pixel memory must not be
    // touched for it.
    if (!idx) return ref::border_result();
    const int64_t off = ref::texel_offset(idx->x, idx->y, idx->z, img.row_pitch(),
                                          b.dims == 3 ? img.slice_pitch() : 0);
    const ref::Texel t = ref::load_texel(img.data() + off);
    return b.result == Result::Float ? ref::float_result(t) : ref::int_result(t);
}

// Tests only the first dims lanes, so junk in lane 2 of a 2D coordinate does not make it count as
// outside.
bool inside(const Image& img, int dims, const Coord& at) {
    const int32_t n[3] = {img.shape().width, img.shape().height, img.shape().depth};
    for (int k = 0; k < dims; ++k)
        if (at.lane[k] < 0 || at.lane[k] >= n[k]) return false;
    return true;
}

std::string show(const Copy& c, const IntReadBlock& b, ref::Mode mode, const Image& img,
                 const Coord& at, int junk) {
    std::ostringstream s;
    s << "__" << b.name << "_" << kModeNames[static_cast<int>(mode)] << "_transposed_" << c.isa
      << " slot " << b.first + static_cast<int>(mode) << ", image " << img.shape().width << "x"
      << img.shape().height << "x" << img.shape().depth << " pitch " << img.row_pitch() << "/"
      << img.slice_pitch() << ", coord (" << at.lane[0] << ", " << at.lane[1] << ", "
      << at.lane[2] << ", " << at.lane[3] << "), junk profile " << junk;
    return s.str();
}

// Float results are held as bit patterns, so 1.0f shows as 3f800000 and can be compared with the
// literals below.
std::string hex(const ref::Lanes& l) {
    std::ostringstream s;
    s << std::hex << "(" << l[0] << ", " << l[1] << ", " << l[2] << ", " << l[3] << ")";
    return s.str();
}

// Checks one coordinate through every routine of a dimension; address mode none only inside.
void check_all_routines(const Copy& c, Image& img, const Coord& at, int junk, int& failures) {
    // Fetched once for all routines; it stays valid because no other profile is requested before
    // the loops end.
    const ImageDescriptor* desc = img.descriptor(junk);
    for (const IntReadBlock& b : kBlocks) {
        if (b.dims != img.dims()) continue;
        for (ref::Mode mode : kModes) {
            // Without a border or edge rule there is no result to expect outside the image, and
            // the read could land on a guard page.
            if (mode == ref::Mode::None && !inside(img, b.dims, at)) continue;
            const ref::Lanes got = call_read(c, b, mode, desc, at);
            const ref::Lanes want = expected_read(img, b, mode, at);
            // The counter goes up only on a mismatch, and only the first ten are printed. The
            // caller owns it and passes it on from call to call, so the limit holds for a whole
            // test and its final check still sees every mismatch.
            if (got != want && ++failures <= 10)
                ADD_FAILURE() << show(c, b, mode, img, at, junk) << ": expected " << hex(want)
                              << ", got " << hex(got);
        }
    }
}

class IntReads : public ::testing::TestWithParam<Copy> {};

// Coordinates at and across every edge, with extreme values; lanes that are no axis hold junk.
TEST_P(IntReads, EdgeCases) {
    const Copy& c = GetParam();
    const Shape shapes[] = {{5, 3, 1, 4, 0}, {1, 1, 1, 0, 0}, {4, 3, 3, 2, 6}, {1, 1, 1, 0, 0},
                            {1, 4, 2, 0, 0}};
    // Paired with shapes by index. The 1x1x1 shape appears twice so that it runs once as a 2D and
    // once as a 3D image.
    const int dims[] = {2, 2, 3, 3, 3};
    const int32_t junkLanes[] = {-1, INT_MIN, INT_MAX, 0, 7};
    int failures = 0;
    for (int i = 0; i < 5; ++i)
        for (Guard g : {Guard::After, Guard::Before}) {
            Image img(shapes[i], g, dims[i]);
            img.fill_random(1000 + i);
            const int32_t n[3] = {shapes[i].width, shapes[i].height, shapes[i].depth};
            std::vector<int32_t> axis[3];
            // For an extent of 5 this gives 4 as the last index inside, 5 as the first outside,
            // and 8 further out. Small extents produce duplicates, which only repeat a check.
            for (int k = 0; k < 3; ++k)
                axis[k] = {INT_MIN, -5, -1, 0, 1, n[k] - 1, n[k], n[k] + 3, INT_MAX};
            int seq = 0;
            for (int32_t x : axis[0])
                for (int32_t y : axis[1])
                    for (int32_t z : dims[i] == 3 ? axis[2] : std::vector<int32_t>{0}) {
                        ++seq;
                        // Lane 2 junk changes with every coordinate and lane 3 junk with every
                        // fifth, so 25 coordinates in a row cover all pairs in 2D. For example,
                        // seq 7 gives INT_MAX in lane 2 (7 % 5 = 2) and INT_MIN in lane 3 (7 / 5 =
                        // 1).
                        const int32_t lane2 = dims[i] == 3 ? z : junkLanes[seq % 5];
                        const Coord at{{x, y, lane2, junkLanes[(seq / 5) % 5]}};
                        check_all_routines(c, img, at, seq % kJunkProfiles, failures);
                    }
        }
    EXPECT_EQ(failures, 0);
}

// Results pinned to literal values, independent of the model.
TEST_P(IntReads, LiteralValues) {
    const Copy& c = GetParam();
    for (int dims : {2, 3}) {
        Image img({3, 2, dims == 3 ? 2 : 1, 0, 0}, Guard::After, dims);
        // In 3D the texels go into slice 1, so a routine that ignores z or the slice pitch reads
        // the wrong memory.
        const int32_t z = dims == 3 ? 1 : 0;
        ref::store_texel(img.data() + img.offset(1, 1, z), {65535, 0, 1});
        ref::store_texel(img.data() + img.offset(2, 0, z), {0, 32768, 65535});
        ref::store_texel(img.data() + img.offset(0, 0, z), {257, 256, 258});
        const ImageDescriptor* desc = img.descriptor(1);
        for (const IntReadBlock& b : kBlocks) {
            if (b.dims != dims) continue;
            const bool f = b.result == Result::Float;
            for (ref::Mode mode : kModes) {
                const std::string what = std::string(b.name) + " " + kModeNames[int(mode)] + " " +
                                         c.isa;
                // The fourth lane is a constant full-scale value: 1.0f for float results, 65535
                // for integer ones. 0x37800080 is 1/65535 rounded to float.
                EXPECT_EQ(call_read(c, b, mode, desc, {{1, 1, z, -9}}),
                          (f ? ref::Lanes{0x3F800000u, 0, 0x37800080u, 0x3F800000u}
                             : ref::Lanes{65535, 0, 1, 65535}))
                    << what;
                // 32768 has the top bit of 16 set, so this catches sign extension, which would
                // give 0xFFFF8000 even in a signed result.
                EXPECT_EQ(call_read(c, b, mode, desc, {{2, 0, z, 5}}),
                          (f ? ref::Lanes{0, 0x3F000080u, 0x3F800000u, 0x3F800000u}
                             : ref::Lanes{0, 32768, 65535, 65535}))
                    << what;
                // 257/65535 is exactly 1/255, whose float pattern is 0x3B808080; its neighbours
                // 256 and 258 must stay distinct from it.
                EXPECT_EQ(call_read(c, b, mode, desc, {{0, 0, z, 0}}),
                          (f ? ref::Lanes{0x3B808080u, 0x3B800080u, bits(258.0f / 65535.0f),
                                          0x3F800000u}
                             : ref::Lanes{257, 256, 258, 65535}))
                    << what;
            }
            // Outside the image the border is zero in all four lanes, the fourth included, unlike
            // a texel read. This coordinate is one below the first column; the next is one past
            // the last row (y = 2 with height 2).
            EXPECT_EQ(call_read(c, b, ref::Mode::Border, desc, {{-1, 0, z, 0}}),
                      (ref::Lanes{0, 0, 0, 0}));
            EXPECT_EQ(call_read(c, b, ref::Mode::Border, desc, {{0, 2, z, 0}}),
                      (ref::Lanes{0, 0, 0, 0}));
        }
    }
}

// The last texel of the allocation, with a guard page right after it, and the first, with a guard
// page right before it, read by every routine without touching a byte outside.
TEST_P(IntReads, TexelsNextToGuardPages) {
    const Copy& c = GetParam();
    for (int dims : {2, 3}) {
        for (Guard g : {Guard::After, Guard::Before}) {
            Image img({3, 2, dims == 3 ? 3 : 1, 0, 0}, g, dims);
            // These are the highest indices, not the extents.
            const int32_t w = 2, h = 1, d = dims == 3 ? 2 : 0;
            std::vector<std::pair<Coord, ref::Mode>> cases;
            if (g == Guard::After) {
                for (ref::Mode m : kModes) cases.push_back({{{w, h, d, 0}}, m});
                // Clamping must bring the extreme values back to the last texel. A texel is 6
                // bytes, so an 8-byte load starting at this one would fault.
                cases.push_back({{{INT_MAX, INT_MAX, dims == 3 ? INT_MAX : -1, INT_MAX}},
                                 ref::Mode::Edge});
                // With no padding, the texel at this address would begin exactly on the guard
                // page, so the routine must return the border without loading it.
                cases.push_back({{{w + 1, h, d, 0}}, ref::Mode::Border});
            } else {
                for (ref::Mode m : kModes) cases.push_back({{{0, 0, 0, 0}}, m});
                cases.push_back({{{INT_MIN, INT_MIN, INT_MIN, INT_MIN}}, ref::Mode::Edge});
                cases.push_back({{{-1, 0, 0, 0}}, ref::Mode::Border});
            }
            const ImageDescriptor* desc = img.descriptor(2);
            for (const IntReadBlock& b : kBlocks) {
                if (b.dims != dims) continue;
                // Shared memory, so the results the child writes can be read here after it has
                // ended.
                GuardedBuffer results(cases.size() * sizeof(ref::Lanes));
                auto* out = results.as<ref::Lanes>();
                const ChildOutcome o = in_child([&] {
                    for (std::size_t i = 0; i < cases.size(); ++i)
                        out[i] = call_read(c, b, cases[i].second, desc, cases[i].first);
                });
                // Stops the test here, because after a fault the remaining results were never
                // written and comparing them would mean nothing.
                ASSERT_TRUE(o.clean()) << b.name << " " << c.isa << " next to a guard page: "
                                       << o.describe();
                // Compared in the parent, since a failure recorded inside the forked child would
                // be lost with it.
                for (std::size_t i = 0; i < cases.size(); ++i)
                    EXPECT_EQ(out[i], expected_read(img, b, cases[i].second, cases[i].first))
                        << show(c, b, cases[i].second, img, cases[i].first, 2);
            }
        }
    }
}

// Seeded random images, pitches and coordinates.
TEST_P(IntReads, RandomCases) {
    const Copy& c = GetParam();
    // A fixed seed makes each run draw the same cases, so a failure can be repeated.
    Rng rng(0xC0FFEE);
    int failures = 0;
    for (int round = 0; round < 200; ++round) {
        const int dims = rng.chance(50) ? 2 : 3;
        // Braced initialisers are evaluated left to right, which keeps the order of the draws
        // fixed. The paddings are even, so both pitches stay multiples of the 2-byte channel.
        const Shape shape{rng.range(1, 9), rng.range(1, 6), dims == 3 ? rng.range(1, 5) : 1,
                          2 * rng.range(0, 7), 2 * rng.range(0, 9)};
        Image img(shape, rng.chance(50) ? Guard::After : Guard::Before, dims);
        img.fill_random(rng.next());
        const int32_t n[3] = {shape.width, shape.height, shape.depth};
        for (int i = 0; i < 24; ++i) {
            Coord at{};
            for (int k = 0; k < 4; ++k) {
                const int32_t extent = k < 3 ? n[k] : 1;
                // One lane in ten takes any 32-bit value; the others stay near the image, for
                // width 5 from -3 to 7, so that inside, edge and outside all occur often.
                at.lane[k] = rng.chance(10) ? static_cast<int32_t>(rng.u32())
                                            : rng.range(-3, extent + 2);
            }
            check_all_routines(c, img, at, rng.range(0, kJunkProfiles - 1), failures);
        }
    }
    EXPECT_EQ(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(Copies, IntReads, ::testing::ValuesIn(runnable_copies()),
                         copy_param_name);

// The copies agree with one another directly, not only through the model.
TEST(IntReadsAcrossCopies, CopiesAgree) {
    const auto& copies = runnable_copies();
    Rng rng(77);
    for (int round = 0; round < 50; ++round) {
        // Odd rounds are 2D, even rounds 3D.
        const int dims = round % 2 ? 2 : 3;
        Image img({rng.range(1, 6), rng.range(1, 6), dims == 3 ? rng.range(1, 4) : 1, 2, 0},
                  Guard::After, dims);
        img.fill_random(rng.next());
        const ImageDescriptor* desc = img.descriptor(round);
        for (int i = 0; i < 20; ++i) {
            // The ranges reach past both ends of the largest image drawn (6 by 6 by 4), so each
            // image can meet coordinates outside on either side.
            const Coord at{{rng.range(-2, 7), rng.range(-2, 7), rng.range(-2, 5),
                            static_cast<int32_t>(rng.u32())}};
            for (const IntReadBlock& b : kBlocks) {
                if (b.dims != dims) continue;
                // Mode none is left out because many of these coordinates lie outside the image.
                for (ref::Mode mode : {ref::Mode::Border, ref::Mode::Edge}) {
                    // The first copy is the yardstick; the loop below includes it too, which also
                    // checks that a repeated call gives the same bits.
                    const ref::Lanes first = call_read(copies[0], b, mode, desc, at);
                    for (const Copy& other : copies)
                        EXPECT_EQ(call_read(other, b, mode, desc, at), first)
                            << show(other, b, mode, img, at, round) << " vs " << copies[0].isa;
                }
            }
        }
    }
}

}  // namespace
