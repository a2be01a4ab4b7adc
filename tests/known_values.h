// Values the library must produce, written down independently of the reference model; the model's
// own tests and the library's tests both check against them.
#ifndef U16_TESTS_KNOWN_VALUES_H
#define U16_TESTS_KNOWN_VALUES_H

#include <cstdint>
#include <limits>

#include "harness.h"

namespace u16test {

// Slots per trap reason: (plain table, transposed table).
struct TrapCount {
    const char* reason;
    int plain, transposed;
};
inline const TrapCount kTrapCounts[] = {
    {"unknown_mip_mode", 256, 1536},
    {"anisotropic_mip_filtering_is_not_a_feature_of_OpenCL_1_0", 256, 1536},
    {"linear_mip_filtering_is_not_a_feature_of_OpenCL_1_0", 256, 1536},
    {"unknown_filter_mode", 64, 384},
    {"anisotropic_filtering_is_not_a_feature_of_OpenCL_1_0", 64, 384},
    {"unknown_address_mode", 48, 288},
    {"clamp_repeat_must_use_normalized_coords", 8, 24},
    {"clamp_mirrored_repeat_must_use_normalized_coords", 8, 26},
    {"integer_coords_may_not_use_clamp_repeat", 0, 36},
    {"integer_coords_may_not_use_clamp_mirrored_repeat", 0, 36},
    {"integer_coords_may_not_use_normalized_coords", 0, 54},
    {"integer_coords_must_use_nearest_filter_mode", 0, 27},
    {"read_imagei_and_read_imageu_must_use_nearest_filter_mode", 0, 58},
};

// A float channel and the value a float write must store for it.
struct FloatCase {
    float c;
    uint16_t stored;
};
inline const FloatCase kFloatCases[] = {
    {0.5f, 32768},  // 32767.5 ties to even
    {from_bits(0x37000080u), 0},  // product exactly 0.5
    {from_bits(0x37000081u), 1},
    {from_bits(0x382000A0u), 2},  // product 2.5
    {1.0f, 65535},
    {1.5f, 65535},
    {std::numeric_limits<float>::infinity(), 65535},
    {3e9f, 65535},
    {std::numeric_limits<float>::max(), 65535},
    {from_bits(0x3F7FFFFFu), 65535},  // product 65534.99609375
    {-0.0f, 0},
    {0.0f, 0},
    {-1e-6f, 0},
    {-1.0f, 0},
    {-1e30f, 0},
    {-std::numeric_limits<float>::infinity(), 0},
    {from_bits(0x7FC00000u), 0},
    {from_bits(0xFFC00000u), 0},
    {from_bits(0x7F800001u), 0},
    {from_bits(0xFFFFFFFFu), 0},
    {from_bits(0x00000001u), 0},
    {1.0f / 65535.0f, 1},
    {0.25f, 16384},  // 16383.75
};

}  // namespace u16test

#endif  // U16_TESTS_KNOWN_VALUES_H
