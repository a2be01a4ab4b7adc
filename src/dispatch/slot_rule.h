// The slot rule: which routine or trap fills slot block + s of a sampler block. Written once, as
// the rule's table of rows; both table kinds of every copy are built from it at compile time.
#pragma once

#include <unorm16_rgbx/unorm16_rgbx.h>

#include <cstdint>

namespace u16::dispatch {

// The reasons a sampler setting is illegal; each has its own trap routine.
// X(reason, inPlainUnit)
#define U16_TRAP_REASONS(X)                                               \
    X(unknown_mip_mode, 1)                                                \
    X(anisotropic_mip_filtering_is_not_a_feature_of_OpenCL_1_0, 1)        \
    X(linear_mip_filtering_is_not_a_feature_of_OpenCL_1_0, 1)             \
    X(unknown_filter_mode, 1)                                             \
    X(anisotropic_filtering_is_not_a_feature_of_OpenCL_1_0, 1)            \
    X(unknown_address_mode, 1)                                            \
    X(clamp_repeat_must_use_normalized_coords, 1)                         \
    X(clamp_mirrored_repeat_must_use_normalized_coords, 1)                \
    X(integer_coords_may_not_use_clamp_repeat, 0)                         \
    X(integer_coords_may_not_use_clamp_mirrored_repeat, 0)                \
    X(integer_coords_may_not_use_normalized_coords, 0)                    \
    X(integer_coords_must_use_nearest_filter_mode, 0)                     \
    X(read_imagei_and_read_imageu_must_use_nearest_filter_mode, 0)

enum class Trap : uint8_t {
#define U16_TRAP_ENUM(reason, plain) reason,
    U16_TRAP_REASONS(U16_TRAP_ENUM)
#undef U16_TRAP_ENUM
};

enum class Kind : uint8_t { Full, NearestOnly, IntCoord };

// Kinds a row applies to, as a bit set.
constexpr unsigned bit(Kind k) { return 1u << static_cast<unsigned>(k); }
constexpr unsigned kAllKinds = bit(Kind::Full) | bit(Kind::NearestOnly) | bit(Kind::IntCoord);
constexpr unsigned kFloatCoordKinds = bit(Kind::Full) | bit(Kind::NearestOnly);

// An inclusive range of one field of the SamplerIndex.
struct Range {
    uint8_t lo = 0, hi = 255;
    constexpr bool has(unsigned v) const { return lo <= v && v <= hi; }
};
constexpr Range kAny{};
constexpr Range only(uint8_t v) { return {v, v}; }
constexpr Range from(uint8_t v) { return {v, 255}; }

// Two integer-result blocks name the address-mode reason rather than the filter reason for one
// setting: mirrored repeat with unnormalised coordinates and the linear filter.
constexpr unsigned kMirrorNamedSetting =
    unorm16_rgbx::sampler_index(unorm16_rgbx::kAddressMirroredRepeat, false, true);
enum Quirk : uint8_t { kNoQuirk = 0, kMirrorNamed = 1 };

struct Row {
    unsigned kinds;
    Range mip, filter, address, normalized;
    Trap trap;
    uint8_t skippedBy;  // a block quirk that skips this row at kMirrorNamedSetting
};

// The first row that matches decides; no match means the block's routine for the setting.
constexpr Row kRows[] = {
    {kAllKinds, only(3), kAny, kAny, kAny, Trap::unknown_mip_mode, kNoQuirk},
    {kAllKinds, only(2), kAny, kAny, kAny, Trap::anisotropic_mip_filtering_is_not_a_feature_of_OpenCL_1_0, kNoQuirk},
    {kAllKinds, only(1), kAny, kAny, kAny, Trap::linear_mip_filtering_is_not_a_feature_of_OpenCL_1_0, kNoQuirk},
    {kAllKinds, kAny, only(3), kAny, kAny, Trap::unknown_filter_mode, kNoQuirk},
    {kAllKinds, kAny, only(2), kAny, kAny, Trap::anisotropic_filtering_is_not_a_feature_of_OpenCL_1_0, kNoQuirk},
    {kAllKinds, kAny, kAny, from(5), kAny, Trap::unknown_address_mode, kNoQuirk},
    {bit(Kind::IntCoord), kAny, kAny, only(3), kAny, Trap::integer_coords_may_not_use_clamp_repeat, kNoQuirk},
    {bit(Kind::IntCoord), kAny, kAny, only(4), kAny, Trap::integer_coords_may_not_use_clamp_mirrored_repeat, kNoQuirk},
    {bit(Kind::IntCoord), kAny, kAny, kAny, only(1), Trap::integer_coords_may_not_use_normalized_coords, kNoQuirk},
    {bit(Kind::IntCoord), kAny, only(1), kAny, kAny, Trap::integer_coords_must_use_nearest_filter_mode, kNoQuirk},
    {bit(Kind::NearestOnly), kAny, only(1), kAny, kAny, Trap::read_imagei_and_read_imageu_must_use_nearest_filter_mode, kMirrorNamed},
    {kFloatCoordKinds, kAny, kAny, only(3), only(0), Trap::clamp_repeat_must_use_normalized_coords, kNoQuirk},
    {kFloatCoordKinds, kAny, kAny, only(4), only(0), Trap::clamp_mirrored_repeat_must_use_normalized_coords, kNoQuirk},
};

// What a slot holds: a trap, or the block's routine for setting s.
struct Entry {
    bool isTrap;
    Trap trap;
};

constexpr Entry decide(Kind kind, uint8_t quirks, unsigned s) {
    const unsigned address = s & 7u, normalized = (s >> 3) & 1u, filter = (s >> 4) & 3u, mip = s >> 6;
    for (const Row& row : kRows) {
        if (!(row.kinds & bit(kind))) continue;
        if (row.skippedBy != kNoQuirk && (quirks & row.skippedBy) && s == kMirrorNamedSetting) continue;
        if (row.mip.has(mip) && row.filter.has(filter) && row.address.has(address) &&
            row.normalized.has(normalized)) {
            return {true, row.trap};
        }
    }
    return {false, Trap::unknown_mip_mode};
}

}  // namespace u16::dispatch
