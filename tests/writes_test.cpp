// One-pixel writes (float, signed, unsigned; 2D and 3D) and convert_pixel, through their slots,
// against the reference model. Every check compares the whole pixel memory, padding included, so
// a store to any byte but the texel's six shows.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "harness.h"
#include "known_values.h"
#include "texel_reference.h"

namespace {

using namespace u16test;
namespace ts = unorm16_rgbx::transposed_slots;

// The kind of a colour picks two things: the function type call_write casts the slot to, and the
// model conversion expected_texel applies. Signed and Unsigned share one call type, so they differ
// only in the slot called and the result expected.
enum class Colour { Float, Signed, Unsigned };

// slot indexes the transposed table of a Copy. dims decides whether coordinate lane 2 is a real z
// or junk, and so how deep the test images are.
struct WriteRoutine {
    std::size_t slot;
    int dims;
    Colour colour;
    const char* name;
};
// The 2D float write must stay first, because the convert_pixel alignment test takes kWrites[0] as
// its reference.
const WriteRoutine kWrites[] = {
    {ts::kWrite_2d_f, 2, Colour::Float, "write_2d_fi"},
    {ts::kWrite_3d_f, 3, Colour::Float, "write_3d_fi"},
    {ts::kWrite_2d_i, 2, Colour::Signed, "write_2d_ii"},
    {ts::kWrite_3d_i, 3, Colour::Signed, "write_3d_ii"},
    {ts::kWrite_2d_u, 2, Colour::Unsigned, "write_2d_ui"},
    {ts::kWrite_3d_u, 3, Colour::Unsigned, "write_3d_ui"},
};

// Lanes are x, y, z and an unused one. For a 2D routine lane 2 is unused as well, and the tests
// put junk there on purpose.
struct Coord {
    int32_t lane[4];
};

// Colours travel as four 32-bit lanes of bits, whatever their kind.
using Bits4 = std::array<uint32_t, 4>;

Bits4 fbits(float r, float g, float b, float a) { return {bits(r), bits(g), bits(b), bits(a)}; }

// Runs one routine of one copy with no checking, so it can be called directly, inside a child
// process or from write_and_check.
void call_write(const Copy& c, const WriteRoutine& w, const ImageDescriptor* desc,
                const Bits4& colour, const Coord& at) {
    const void* fn = c.transposed[w.slot];
    // _mm_set_epi32 takes the highest lane first, so the lanes are passed backwards to put x in
    // the lowest one.
    const __m128i coord = _mm_set_epi32(at.lane[3], at.lane[2], at.lane[1], at.lane[0]);
    // The array only guarantees the alignment of uint32_t, hence the unaligned load.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour.data()));
    // The float path reinterprets the register instead of converting it, so NaN patterns,
    // infinities and denormals reach the routine bit for bit.
    if (w.colour == Colour::Float)
        reinterpret_cast<unorm16_rgbx::WriteFloatFn>(const_cast<void*>(fn))(
            desc, _mm_castsi128_ps(v), coord);
    else
        reinterpret_cast<unorm16_rgbx::WriteIntFn>(const_cast<void*>(fn))(desc, v, coord);
}

// convert_pixel takes plain source and destination pointers instead of a descriptor and a
// coordinate, and needs the write anchor as its third argument.
void call_convert(const Copy& c, const float* src, void* dst) {
    reinterpret_cast<unorm16_rgbx::ConvertPixelFn>(const_cast<void*>(c.transposed[ts::kConvertPixel]))(
        src, dst, write_anchor());
}

// The same 16 bytes are viewed as floats, signed or unsigned integers. memcpy does this without
// breaking the aliasing rules, and the bits stay exactly those call_write passes.
ref::Texel expected_texel(Colour kind, const Bits4& colour) {
    float f[4];
    int32_t i[4];
    std::memcpy(f, colour.data(), 16);
    std::memcpy(i, colour.data(), 16);
    switch (kind) {
    case Colour::Float: return ref::write_float(f);
    case Colour::Signed: return ref::write_signed(i);
    case Colour::Unsigned: return ref::write_unsigned(colour.data());
    }
    // Reached only if kind holds none of the three enumerators; a new kind needs its own case
    // above, or its expected texel would be all default values.
    return {};
}

// Colours are printed as raw bits because decimal output would hide which NaN or denormal was
// used. std::hex is sticky, so std::dec has to come back before the coordinates.
std::string show(const Copy& c, const WriteRoutine& w, const Bits4& colour, const Coord& at) {
    std::ostringstream s;
    s << "__" << w.name << "_clamp_none_transposed_unorm16_rgbx_" << c.isa << " (slot " << w.slot
      << ") colour bits " << std::hex << colour[0] << " " << colour[1] << " " << colour[2] << " "
      << colour[3] << std::dec << " at (" << at.lane[0] << ", " << at.lane[1] << ", "
      << at.lane[2] << ", " << at.lane[3] << ")";
    return s.str();
}

// Writes one colour and checks the whole pixel memory against the model.
bool write_and_check(const Copy& c, const WriteRoutine& w, Image& img, const Bits4& colour,
                     const Coord& at, int junk = 0) {
    // The expectation is the memory as it was before the call with one texel replaced, so the
    // snapshot must be taken before call_write runs.
    std::vector<uint8_t> want = img.snapshot();
    // In 2D lane 2 may hold any junk, and using it in the offset would place the expected texel
    // outside the snapshot.
    const int32_t z = w.dims == 3 ? at.lane[2] : 0;
    ref::store_texel(want.data() + img.offset(at.lane[0], at.lane[1], z),
                     expected_texel(w.colour, colour));
    call_write(c, w, img.descriptor(junk), colour, at);
    const std::string diff = byte_differences(want, img.snapshot());
    EXPECT_TRUE(diff.empty()) << show(c, w, colour, at) << ": " << diff;
    return diff.empty();
}

const float kInf = std::numeric_limits<float>::infinity();


// Each TEST_P below runs once for every Copy the instantiation supplies, and GetParam returns that
// copy.
class Writes : public ::testing::TestWithParam<Copy> {};

// Puts each table value into one channel at a time while the others hold ordinary values and alpha
// holds NaN. Only the channel under test is compared, so a failure names the exact lane.
TEST_P(Writes, FloatConversionEdgeCases) {
    const Copy& c = GetParam();
    for (const WriteRoutine& w : kWrites) {
        if (w.colour != Colour::Float) continue;
        Image img({3, 2, w.dims == 3 ? 2 : 1, 2, 4}, Guard::After, w.dims);
        for (const FloatCase& fc : kFloatCases)
            for (int lane = 0; lane < 3; ++lane) {
                float colour[4] = {0.25f, 0.75f, 1.0f / 3.0f, quiet_nan()};
                colour[lane] = fc.c;
                // x follows the channel, so the three channels of a case go to three different
                // texels. In 2D the -1 in lane 2 is junk, and INT_MIN in lane 3 is junk for every
                // routine.
                const Coord at{{lane, 1, w.dims == 3 ? 1 : -1, INT_MIN}};
                call_write(c, w, img.descriptor(lane),
                           fbits(colour[0], colour[1], colour[2], colour[3]), at);
                const uint8_t* t = img.data() + img.offset(at.lane[0], 1, w.dims == 3 ? 1 : 0);
                // Channels are 16 bits wide and stored in order, so channel 2 starts at byte 4 of
                // the texel.
                EXPECT_EQ(get16(t + 2 * lane), fc.stored)
                    << w.name << " " << c.isa << " channel " << lane << " value bits 0x"
                    << std::hex << bits(fc.c);
            }
    }
    // convert_pixel, same table.
    alignas(16) uint8_t out[8];
    for (const FloatCase& fc : kFloatCases)
        for (int lane = 0; lane < 3; ++lane) {
            float colour[4] = {0.25f, 0.75f, 1.0f / 3.0f, -kInf};
            colour[lane] = fc.c;
            call_convert(c, colour, out);
            EXPECT_EQ(get16(out + 2 * lane), fc.stored)
                << "convert_pixel " << c.isa << " channel " << lane << " value bits 0x" << std::hex
                << bits(fc.c);
        }
}

TEST_P(Writes, IntegerSaturationEdgeCases) {
    const Copy& c = GetParam();
    // v holds the raw lane bits. The two results are the same bits clamped to 0..65535, read once
    // as int32_t and once as uint32_t.
    struct IntCase {
        uint32_t v;
        uint16_t asSigned, asUnsigned;
    };
    // The values sit where a wrong narrowing would show. Signed 16-bit saturation would turn 32768
    // into 32767, and plain truncation would turn 65536 into 0 and 0x00010005 into 5. With the top
    // bit set, the signed result is 0 and the unsigned one 65535.
    const IntCase cases[] = {
        {0, 0, 0},
        {1, 1, 1},
        {32767, 32767, 32767},
        {32768, 32768, 32768},
        {65535, 65535, 65535},
        {65536, 65535, 65535},
        {0x7FFFFFFFu, 65535, 65535},
        {0x80000000u, 0, 65535},  // INT_MIN / 2^31
        {0xFFFFFFFFu, 0, 65535},  // -1 / 2^32 - 1
        {0xFFFF8000u, 0, 65535},  // -32768
        {0x00010000u | 5u, 65535, 65535},
    };
    for (const WriteRoutine& w : kWrites) {
        if (w.colour == Colour::Float) continue;
        Image img({3, 2, w.dims == 3 ? 2 : 1, 6, 0}, Guard::Before, w.dims);
        for (const IntCase& ic : cases)
            for (int lane = 0; lane < 3; ++lane) {
                // The neighbouring lanes mostly hold values that saturate themselves, so a clamp
                // that leaked from one lane into another could change the channel under test.
                Bits4 colour = {7, 70000, 0xFFFFFFFEu, 0x80000000u};
                colour[lane] = ic.v;
                const Coord at{{2, lane % 2, w.dims == 3 ? 1 : 12345, -1}};
                call_write(c, w, img.descriptor(lane), colour, at);
                const uint8_t* t = img.data() + img.offset(2, lane % 2, w.dims == 3 ? 1 : 0);
                EXPECT_EQ(get16(t + 2 * lane),
                          w.colour == Colour::Signed ? ic.asSigned : ic.asUnsigned)
                    << w.name << " " << c.isa << " channel " << lane << " value 0x" << std::hex
                    << ic.v;
            }
    }
}

// Random colours of every bit pattern and random places; alpha and the lanes that are no axis
// hold junk.
TEST_P(Writes, RandomColoursAndPlaces) {
    const Copy& c = GetParam();
    Rng rng(4242);
    for (const WriteRoutine& w : kWrites) {
        for (int round = 0; round < 20; ++round) {
            // Brace initialisation evaluates left to right, so the random draws happen in a fixed
            // order and the seed gives the same shapes on every compiler. The last two values are
            // even numbers from 0 to 10.
            const Shape shape{rng.range(1, 7), rng.range(1, 5), w.dims == 3 ? rng.range(1, 4) : 1,
                              2 * rng.range(0, 5), 2 * rng.range(0, 5)};
            Image img(shape, round % 2 ? Guard::After : Guard::Before, w.dims);
            img.fill_random(rng.next());
            // After five mismatches the rest of this image is skipped, so a broken routine does
            // not flood the log with 100 reports per round.
            int failures = 0;
            for (int i = 0; i < 100 && failures < 5; ++i) {
                Bits4 colour;
                for (uint32_t& v : colour) {
                    // Every lane starts as an arbitrary bit pattern, which for floats includes
                    // NaNs and infinities. The remapped floats span about -0.1 to 1.1, so some
                    // still clamp at either end.
                    v = rng.u32();
                    // Floats mostly around [0, 1] so the rounding is exercised, not just clamps.
                    if (w.colour == Colour::Float && rng.chance(60))
                        v = bits(static_cast<float>(rng.u32()) / 4294967296.0f * 1.2f - 0.1f);
                    // Taking the value modulo 70000 gives 0 to 69999: mostly values stored as they
                    // are, with a few above 65535 that must saturate.
                    if (w.colour != Colour::Float && rng.chance(50)) v = rng.u32() % 70000;
                }
                const Coord at{{rng.range(0, shape.width - 1), rng.range(0, shape.height - 1),
                                w.dims == 3 ? rng.range(0, shape.depth - 1)
                                            : static_cast<int32_t>(rng.u32()),
                                static_cast<int32_t>(rng.u32())}};
                if (!write_and_check(c, w, img, colour, at, i)) ++failures;
            }
        }
    }
}

// Alpha never matters; a 3D write takes z from lane 2, never from lane 3.
TEST_P(Writes, AlphaAndUnusedLanesChangeNothing) {
    const Copy& c = GetParam();
    // One list serves all kinds because alpha is raw bits: 0xFFFFFFFF is a NaN to a float write,
    // -1 to a signed one and the maximum to an unsigned one.
    const uint32_t alphas[] = {bits(quiet_nan()), bits(kInf), bits(-kInf), bits(-1.0f),
                               0x80000000u,       0xFFFFFFFFu, 0x7FFFFFFFu, 0};
    // The small entries are valid z values in the four-deep image. At k = 5 the junk is 3 while z
    // is 1, so a routine reading z from lane 3 would write a wrong but mapped texel, and the
    // memory comparison would show it.
    const int32_t junk[] = {INT_MIN, -1, INT_MAX, 0, 3, 1};
    for (const WriteRoutine& w : kWrites) {
        Image img({4, 3, w.dims == 3 ? 4 : 1, 2, 6}, Guard::After, w.dims);
        int k = 0;
        for (uint32_t a : alphas)
            for (int32_t j : junk) {
                ++k;
                Bits4 colour = w.colour == Colour::Float
                                   ? fbits(0.1f * (k % 10), 0.5f, 0.9f, 0.0f)
                                   : Bits4{static_cast<uint32_t>(k * 1000), 1, 65535, 0};
                colour[3] = a;
                // Since 4 and 3 share no factor, x and y together reach all 12 positions of a
                // slice within 12 steps. In 3D z equals x.
                const Coord at{{k % 4, k % 3, w.dims == 3 ? k % 4 : j, j}};
                write_and_check(c, w, img, colour, at, k);
            }
    }
}

// The last texel of every row (padding follows it), and the last and first texel of the
// allocation with a guard page right after or before, written without touching another byte.
TEST_P(Writes, EdgeTexelsOfRowsAndAllocation) {
    const Copy& c = GetParam();
    for (const WriteRoutine& w : kWrites) {
        for (Guard g : {Guard::After, Guard::Before}) {
            const Shape shape{3, 3, w.dims == 3 ? 2 : 1, 10, 4};
            Image img(shape, g, w.dims);
            const Bits4 colour = w.colour == Colour::Float ? fbits(0.2f, 1.0f, 0.0f, 1.0f)
                                                           : Bits4{12345, 65535, 0, 99};
            for (int32_t z = 0; z < shape.depth; ++z)
                for (int32_t y = 0; y < shape.height; ++y)
                    write_and_check(c, w, img, colour, {{shape.width - 1, y, z, 0}});
            // The edge texel is the one that touches the guard page: the last of the allocation
            // when the guard follows it, the first when it precedes it.
            const Coord edge = g == Guard::After
                                   ? Coord{{shape.width - 1, shape.height - 1, shape.depth - 1, 0}}
                                   : Coord{{0, 0, 0, 0}};
            std::vector<uint8_t> want = img.snapshot();
            // For the float routines the bits 7, 8 and 9 are denormals near 1e-44, so the expected
            // channels are 0.
            ref::store_texel(want.data() + img.offset(edge.lane[0], edge.lane[1],
                                                      w.dims == 3 ? edge.lane[2] : 0),
                             expected_texel(w.colour, {7, 8, 9, 10}));
            const ImageDescriptor* desc = img.descriptor();
            // The write runs in a child so that a fault on the guard page ends the child and not
            // the test program. The comparison afterwards is made in the parent, so it relies on
            // the pixel memory being shared between the two.
            const ChildOutcome o = in_child([&] { call_write(c, w, desc, {7, 8, 9, 10}, edge); });
            EXPECT_TRUE(o.clean()) << show(c, w, {7, 8, 9, 10}, edge) << ": " << o.describe();
            EXPECT_EQ(byte_differences(want, img.snapshot()), "") << show(c, w, {7, 8, 9, 10}, edge);
        }
    }
}

// Every stored value survives a float read at integer coordinates and a float write, for the
// library's read and for the model's read conversion alike.
TEST_P(Writes, EveryStoredValueSurvivesReadAndWrite) {
    const Copy& c = GetParam();
    struct Path {
        std::size_t read, write;
        int dims;
        Shape shape;
    };
    // Both shapes hold exactly 65536 texels, 256 * 256 and 64 * 32 * 32, one for each 16-bit
    // value. A changed shape must keep that product.
    const Path paths[] = {
        {ts::kRead_2d_fi, ts::kWrite_2d_f, 2, {256, 256, 1, 2, 0}},
        {ts::kRead_3d_fi, ts::kWrite_3d_f, 3, {64, 32, 32, 0, 6}},
    };
    for (const Path& p : paths) {
        Image src(p.shape, Guard::After, p.dims);
        Image viaLibrary(p.shape, Guard::Before, p.dims);
        Image viaModel(p.shape, Guard::After, p.dims);
        // Texel i holds i, a permutation of i and its complement, so every value meets every
        // channel.
        int i = 0;
        // 40503 is odd, so multiplying by it modulo 65536 maps the indices one to one; i = 2 gives
        // 81006, which wraps to 15470. The unsigned factor keeps the product within 32 bits.
        for (int32_t z = 0; z < p.shape.depth; ++z)
            for (int32_t y = 0; y < p.shape.height; ++y)
                for (int32_t x = 0; x < p.shape.width; ++x, ++i)
                    ref::store_texel(src.data() + src.offset(x, y, z),
                                     {static_cast<uint16_t>(i),
                                      static_cast<uint16_t>((i * 40503u) & 0xFFFF),
                                      static_cast<uint16_t>(65535 - i)});
        ASSERT_EQ(i, 65536);
        const auto read = reinterpret_cast<unorm16_rgbx::ReadFloatAtIntFn>(
            const_cast<void*>(c.transposed[p.read]));
        const auto write = reinterpret_cast<unorm16_rgbx::WriteFloatFn>(
            const_cast<void*>(c.transposed[p.write]));
        const ImageDescriptor* sd = src.descriptor(1);
        const ImageDescriptor* ld = viaLibrary.descriptor(2);
        const ImageDescriptor* md = viaModel.descriptor(3);
        for (int32_t z = 0; z < p.shape.depth; ++z)
            for (int32_t y = 0; y < p.shape.height; ++y)
                for (int32_t x = 0; x < p.shape.width; ++x) {
                    // One coordinate vector serves both the read and the write, with junk in the
                    // lanes that are no axis.
                    const __m128i at = _mm_set_epi32(-1, p.dims == 3 ? z : INT_MIN, y, x);
                    write(ld, read(sd, at), at);
                    const ref::Texel t = ref::load_texel(src.data() + src.offset(x, y, z));
                    // _mm_setr_ps takes the lowest lane first, so red comes first here, unlike the
                    // reversed order _mm_set_epi32 needs.
                    write(md, _mm_setr_ps(ref::read_channel(t.r), ref::read_channel(t.g),
                                          ref::read_channel(t.b), 1.0f),
                          at);
                }
        // Collects only the six bytes of each texel, so whatever the padding of the three separate
        // images holds cannot affect the comparison.
        auto pixels = [&](Image& img) {
            std::vector<uint8_t> v;
            for (int32_t z = 0; z < p.shape.depth; ++z)
                for (int32_t y = 0; y < p.shape.height; ++y)
                    for (int32_t x = 0; x < p.shape.width; ++x) {
                        const uint8_t* t = img.data() + img.offset(x, y, z);
                        v.insert(v.end(), t, t + 6);
                    }
            return v;
        };
        const auto want = pixels(src);
        EXPECT_EQ(byte_differences(want, pixels(viaLibrary)), "") << c.isa << " library read";
        EXPECT_EQ(byte_differences(want, pixels(viaModel)), "") << c.isa << " model read";
    }
    // convert_pixel over all values too.
    alignas(16) uint8_t out[8];
    for (int v = 0; v < 65536; ++v) {
        const float f = ref::read_channel(static_cast<uint16_t>(v));
        // The middle channel runs through the values downwards while the outer two run upwards, so
        // a swap of the middle channel with a neighbour shows.
        const float colour[4] = {f, ref::read_channel(static_cast<uint16_t>(65535 - v)), f, f};
        call_convert(c, colour, out);
        ASSERT_EQ(get16(out), v) << "convert_pixel " << c.isa;
        ASSERT_EQ(get16(out + 2), 65535 - v) << "convert_pixel " << c.isa;
        ASSERT_EQ(get16(out + 4), v) << "convert_pixel " << c.isa;
    }
}

// convert_pixel at any source and destination alignment stores what the 2D float write stores
// and nothing else; at the end of a page with a guard after it, it stays inside its six bytes.
TEST_P(Writes, ConvertPixelMatchesTheFloatWriteAtAnyAlignment) {
    const Copy& c = GetParam();
    Rng rng(99);
    Image img({1, 1, 1, 0, 0}, Guard::After, 2);
    const WriteRoutine& write2d = kWrites[0];
    // The largest offsets use source bytes 15 to 30 and destination bytes 23 to 28. The
    // destination keeps at least 8 filler bytes before the texel and 19 after it to reveal stray
    // stores.
    alignas(16) uint8_t src[48];
    alignas(16) uint8_t dst[48];
    for (int round = 0; round < 40; ++round) {
        float colour[4];
        for (float& f : colour)
            f = rng.chance(70) ? static_cast<float>(rng.u32()) / 4294967296.0f * 1.2f - 0.1f
                               : from_bits(rng.u32());
        // The expected bytes come from the library's own 2D write and not from the model, so this
        // test shows agreement between the two routines; the other tests tie each of them to known
        // values.
        call_write(c, write2d, img.descriptor(), fbits(colour[0], colour[1], colour[2], colour[3]),
                   {{0, 0, 0, 0}});
        const std::vector<uint8_t> fromWrite(img.data(), img.data() + 6);
        for (int sa = 0; sa < 16; ++sa)
            for (int da = 0; da < 16; ++da) {
                std::memset(dst, 0xA5, sizeof dst);
                std::memcpy(src + sa, colour, 16);
                call_convert(c, reinterpret_cast<const float*>(src + sa), dst + 8 + da);
                std::vector<uint8_t> want(sizeof dst, 0xA5);
                std::memcpy(want.data() + 8 + da, fromWrite.data(), 6);
                ASSERT_EQ(byte_differences(want, {dst, dst + sizeof dst}), "")
                    << "convert_pixel " << c.isa << " source +" << sa << " destination +" << da;
            }
    }
    // The sizes are exactly what is needed, 16 bytes of colour and 6 of texel, so an 8-byte store
    // at the destination would run past its end.
    GuardedBuffer gsrc(16, 1), gdst(6, 1);
    const float colour[4] = {0.5f, 1.0f, -1.0f, quiet_nan()};
    std::memcpy(gsrc.data(), colour, 16);
    const ChildOutcome o = in_child([&] { call_convert(c, gsrc.as<float>(), gdst.data()); });
    EXPECT_TRUE(o.clean()) << "convert_pixel " << c.isa << " next to a guard page: "
                           << o.describe();
    // 0.5 * 65535 is 32767.5, a tie that rounds to the even 32768. Below, 1.0 gives the maximum
    // and -1.0 clamps to 0.
    EXPECT_EQ(get16(gdst.data()), 32768);
    EXPECT_EQ(get16(gdst.data() + 2), 65535);
    EXPECT_EQ(get16(gdst.data() + 4), 0);
}

INSTANTIATE_TEST_SUITE_P(Copies, Writes, ::testing::ValuesIn(runnable_copies()),
                         copy_param_name);

// The copies store the same bytes for the same random input.
TEST(WritesAcrossCopies, CopiesAgree) {
    // All copies are needed at once, so this is a plain test outside the parameterised suite. With
    // a single runnable copy there is nothing to compare and it passes.
    const auto& copies = runnable_copies();
    Rng rng(5150);
    for (const WriteRoutine& w : kWrites) {
        std::vector<std::unique_ptr<Image>> images;
        for (std::size_t k = 0; k < copies.size(); ++k)
            images.push_back(std::make_unique<Image>(Shape{4, 4, w.dims == 3 ? 4 : 1, 2, 0},
                                                     Guard::After, w.dims));
        for (int i = 0; i < 300; ++i) {
            // The lanes mix kinds for every routine: arbitrary bits, an integer up to 69999, and a
            // float from 0 to 1.11. An integer write sees the float's bits as a large number, and
            // a float write sees the small integer as a denormal.
            const Bits4 colour = {rng.u32(), rng.u32() % 70000,
                                  bits(static_cast<float>(rng.u32() % 1000) / 900.0f), rng.u32()};
            const Coord at{{rng.range(0, 3), rng.range(0, 3), rng.range(0, 3), rng.range(-9, 9)}};
            // Colour and place are drawn once outside this loop, so every copy gets the same
            // sequence of writes.
            for (std::size_t k = 0; k < copies.size(); ++k)
                call_write(copies[k], w, images[k]->descriptor(), colour, at);
        }
        // Whole snapshots are compared after all 300 writes, padding included, which relies on the
        // images starting with equal contents.
        for (std::size_t k = 1; k < copies.size(); ++k)
            EXPECT_EQ(byte_differences(images[0]->snapshot(), images[k]->snapshot()), "")
                << w.name << ": " << copies[k].isa << " vs " << copies[0].isa;
    }
}

}  // namespace
