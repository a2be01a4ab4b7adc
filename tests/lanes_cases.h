// What the four- and eight-lane read tests share: the legal settings of a full sampler block, the
// register image of a four-lane result, and how results are compared and shown. A NaN result owes
// "NaN", not a particular payload.
#ifndef U16_TESTS_LANES_CASES_H
#define U16_TESTS_LANES_CASES_H

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

namespace u16test {

// The SamplerIndex values whose slots hold routines in a full sampler block (the span tests
// take their members from here too).
inline constexpr unsigned kFullBlockSamplers[] = {0, 1, 2, 8, 9, 10, 11, 12, 16, 17, 18, 24, 25, 26, 27, 28};

// The sixteen floats of a four-lane result as bits, in register order.
using LaneRegs = std::array<uint32_t, 16>;

inline bool is_nan_bits(uint32_t b) { return (b & 0x7F800000u) == 0x7F800000u && (b & 0x7FFFFFu) != 0; }

// Equal bits, or NaN on both sides.
inline bool same_value(uint32_t a, uint32_t b) { return a == b || (is_nan_bits(a) && is_nan_bits(b)); }

// The sixteen floats, four to a group.
inline std::string show(const LaneRegs& r) {
    std::string s;
    char buf[24];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(buf, sizeof buf, "%s%.9g", i % 4 ? " " : (i ? " | " : ""), std::bit_cast<float>(r[i]));
        s += buf;
    }
    return s;
}

}  // namespace u16test

#endif  // U16_TESTS_LANES_CASES_H
