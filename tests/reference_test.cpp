// The reference model pinned to the literal values of the image format, so that a wrong model
// cannot make a wrong library pass.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "harness.h"
#include "known_values.h"
#include "slots_reference.h"
#include "texel_reference.h"
#include "slot_cases.h"

namespace {

using u16test::bits;
using u16test::from_bits;

TEST(ReferenceModel, ReadScaleIsTheNearestFloatToOneOver65535) {
    const float scale = ref::read_scale();
    // The pattern is 2^-16 * (1 + 2^-16), the first two terms of the series for 1/65535.
    EXPECT_EQ(bits(scale), 0x37800080u);
    const double exact = 1.0 / 65535.0;
    // Both neighbours are measured in double, where the differences are not lost to float
    // rounding; neither may lie closer than the scale itself.
    EXPECT_LE(std::fabs(scale - exact), std::fabs(std::nextafter(scale, 0.0f) - exact));
    EXPECT_LE(std::fabs(scale - exact), std::fabs(std::nextafter(scale, 1.0f) - exact));
}

TEST(ReferenceModel, ReadConversionLiterals) {
    struct Case {
        uint16_t stored;
        uint32_t expected;
    };
    // Expected values are bit patterns, so a result one unit off, or a negative zero, fails. 257
    // is exactly 1/255, whose nearest float is 0x3B808081; the model must give 0x3B808080, one
    // unit lower.
    const Case cases[] = {{0, 0x00000000u},     {65535, 0x3F800000u}, {1, 0x37800080u},
                          {32768, 0x3F000080u}, {65534, 0x3F7FFF00u}, {257, 0x3B808080u},
                          {256, 0x3B800080u}};
    for (const Case& c : cases) EXPECT_EQ(bits(ref::read_channel(c.stored)), c.expected) << c.stored;
    // 258 is not among the values that land one unit low.
    EXPECT_EQ(ref::read_channel(258), static_cast<float>(258.0 / 65535.0));
}

TEST(ReferenceModel, ReadConversionMatchesTheQuotientExceptFor512ValuesOneUnitLow) {
    std::map<int, int> lowPerBinade;  // exponent -> count
    std::vector<int> low;
    for (int v = 0; v < 65536; ++v) {
        const float got = ref::read_channel(static_cast<uint16_t>(v));
        const float quotient = static_cast<float>(static_cast<double>(v) / 65535.0);
        if (got == quotient) continue;
        // Adjacent positive floats have adjacent bit patterns, so adding 1 proves the result is
        // exactly one unit low and never high. Zero equals its quotient and has already been
        // skipped, which keeps ilogb away from it.
        ASSERT_EQ(bits(got) + 1, bits(quotient)) << "value " << v;
        low.push_back(v);
        ++lowPerBinade[std::ilogb(static_cast<double>(v))];
    }
    EXPECT_EQ(low.size(), 512u);
    // Stops the test before the indexing below could run past a short list.
    ASSERT_GE(low.size(), 4u);
    EXPECT_EQ(low[0], 257);
    EXPECT_EQ(low[1], 261);
    EXPECT_EQ(low[2], 265);
    EXPECT_EQ(low[3], 269);
    // Eight binades of 64 make up the 512, so no value below 256 is low.
    for (int e = 8; e <= 15; ++e) EXPECT_EQ(lowPerBinade[e], 64) << "binade 2^" << e;
}

TEST(ReferenceModel, ReadResultsAndBorder) {
    // Three channels go in and four lanes come out: the last is 1.0f as bits for float reads and
    // 65535 for integer reads, while the border has zero there too.
    const ref::Lanes f = ref::float_result({0, 32768, 65535});
    EXPECT_EQ(f, (ref::Lanes{0, 0x3F000080u, 0x3F800000u, 0x3F800000u}));
    EXPECT_EQ(ref::int_result({1, 2, 65535}), (ref::Lanes{1, 2, 65535, 65535}));
    EXPECT_EQ(ref::border_result(), (ref::Lanes{0, 0, 0, 0}));
}

TEST(ReferenceModel, WriteConversionLiterals) {
    for (const u16test::FloatCase& c : u16test::kFloatCases)
        EXPECT_EQ(ref::write_conversion(c.c), c.stored) << "bits 0x" << std::hex << bits(c.c);
    // These products land exactly on ties, which shows that the inputs do exercise the tie rule.
    // The largest float below 1 must stay under 65535 after scaling, one float step of 2^-8 away.
    EXPECT_EQ(from_bits(0x37000080u) * 65535.0f, 0.5f);
    EXPECT_EQ(from_bits(0x382000A0u) * 65535.0f, 2.5f);
    EXPECT_EQ(std::nextafter(1.0f, 0.0f) * 65535.0f, 65534.99609375f);
}

TEST(ReferenceModel, RoundingAndSaturation) {
    // Ties go to the even neighbour, so 2.5 falls to 2 while 3.5 rises to 4.
    EXPECT_EQ(ref::round_to_int32(2.5f), 2);
    EXPECT_EQ(ref::round_to_int32(3.5f), 4);
    EXPECT_EQ(ref::round_to_int32(-2.5f), -2);
    EXPECT_EQ(ref::round_to_int32(-0.5f), 0);
    // This is the largest float below 2^31. The next one, 2^31, has no int32 result and gives
    // INT_MIN, a value that -2^31 reaches legitimately.
    EXPECT_EQ(ref::round_to_int32(2147483520.0f), 2147483520);
    EXPECT_EQ(ref::round_to_int32(2147483648.0f), INT_MIN);
    EXPECT_EQ(ref::round_to_int32(-2147483648.0f), INT_MIN);
    EXPECT_EQ(ref::round_to_int32(u16test::quiet_nan()), INT_MIN);
    EXPECT_EQ(ref::saturate_signed(-1), 0);
    EXPECT_EQ(ref::saturate_signed(INT_MIN), 0);
    EXPECT_EQ(ref::saturate_signed(65536), 65535);
    EXPECT_EQ(ref::saturate_signed(INT_MAX), 65535);
    // As a signed number this would be negative and saturate to 0; the unsigned form must give
    // 65535.
    EXPECT_EQ(ref::saturate_unsigned(0x80000000u), 65535);
    EXPECT_EQ(ref::saturate_unsigned(0xFFFFFFFFu), 65535);
    EXPECT_EQ(ref::saturate_unsigned(65535), 65535);
}

// The round trip must also hold for the 512 values that read one unit low, since writing rounds to
// the nearest integer.
TEST(ReferenceModel, EveryStoredValueSurvivesAReadAndAWrite) {
    for (int v = 0; v < 65536; ++v)
        ASSERT_EQ(ref::write_conversion(ref::read_channel(static_cast<uint16_t>(v))), v);
}

TEST(ReferenceModel, IntCoordinateAddressModes) {
    // These are highest valid indices, not extents: x = 4 is inside and x = 5 is outside.
    const int32_t m[3] = {4, 2, 3};
    auto addr = [&](ref::Mode mode, int32_t x, int32_t y, int32_t z, int dims) {
        const int32_t c[3] = {x, y, z};
        return ref::int_coord_address(mode, c, m, dims);
    };
    EXPECT_FALSE(addr(ref::Mode::Border, -1, 0, 0, 2));
    EXPECT_FALSE(addr(ref::Mode::Border, 5, 0, 0, 2));
    EXPECT_FALSE(addr(ref::Mode::Border, 0, 3, 0, 2));
    EXPECT_TRUE(addr(ref::Mode::Border, 4, 2, -1, 2));  // 2D: lane 2 is no axis
    EXPECT_FALSE(addr(ref::Mode::Border, 4, 2, -1, 3));
    // The extremes would expose a bounds check whose arithmetic wraps around.
    EXPECT_FALSE(addr(ref::Mode::Border, INT_MIN, 0, 0, 2));
    EXPECT_FALSE(addr(ref::Mode::Border, INT_MAX, 0, 0, 2));
    const auto e = addr(ref::Mode::Edge, -5, INT_MAX, 13, 3);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->x, 0);
    EXPECT_EQ(e->y, 2);
    EXPECT_EQ(e->z, 3);
}

}  // namespace

TEST(ReferenceModel, SlotRuleNamedSlots) {
    for (const u16test::NamedSlot& n : u16test::kNamedSlots)
        for (const char* isa : {"AVX10", "SSE41", "SSE3"}) {
            // A routine's expected name changes with the instruction set, while a trap's name
            // stays the same for all three.
            const ref::SlotInfo info = ref::slot_info(n.kind, n.slot, isa);
            EXPECT_EQ(info.symbol, u16test::named_slot_symbol(n, isa)) << "slot " << n.slot;
            EXPECT_EQ(info.trap, n.trap) << "slot " << n.slot;
        }
}

TEST(ReferenceModel, SlotRuleCounts) {
    for (ref::TableKind kind : {ref::TableKind::Plain, ref::TableKind::Transposed}) {
        const bool plain = kind == ref::TableKind::Plain;
        std::map<std::string, int> traps;
        int routineSlots = 0;
        std::set<std::string> routines;
        for (std::size_t s = 0; s < ref::table_slots(kind); ++s) {
            const ref::SlotInfo info = ref::slot_info(kind, s, "SSE3");
            if (info.trap) {
                ++traps[info.symbol.substr(ref::kTrapPrefix.size())];
            } else {
                ++routineSlots;
                routines.insert(info.symbol);
            }
        }
        // The size must be checked before the loop below, because traps[t.reason] inserts a zero
        // entry for a reason that never occurred and would change the count.
        EXPECT_EQ(traps.size(), plain ? 8u : 13u);
        for (const u16test::TrapCount& t : u16test::kTrapCounts) {
            const int want = plain ? t.plain : t.transposed;
            EXPECT_EQ(traps[t.reason], want) << t.reason << (plain ? " (plain)" : " (transposed)");
        }
        EXPECT_EQ(routineSlots, plain ? 67 : 230);
        // In the plain table each routine fills one slot; in the transposed table 230 slots share
        // 202 routines.
        EXPECT_EQ(routines.size(), plain ? 67u : 202u);
    }
}
