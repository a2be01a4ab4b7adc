/*
 * Works out by rule, without looking at a real table, which symbol a slot of either table kind
 * should hold. slot_info finds the slot's block in a constexpr layout, and the offset into that
 * block is the sampler setting. trap_reason then judges the setting: an illegal one yields a trap
 * symbol, a legal one a routine name put together from the block's stem, sampler_words, a unit
 * word and the ISA. The only state is the two constant layouts, so calls may come in any order.
 */
#include "slots_reference.h"

#include <cstdlib>
#include <iterator>

namespace ref {

// ---------------------------------------------------------------------------------------------
namespace {

// Entries must stand in ascending order of first, because the lookup stops at the first one beyond
// the slot. No length is stored: a Single takes one slot and the other kinds take 256, so 2563 is
// followed by 2819 and then 2820.
struct Entry {
    std::size_t first;
    BlockKind kind;
    const char* stem;  // op_dim_types, or for single slots the whole name up to the unit word
};

// Table layouts, in slot order.
constexpr Entry kPlain[] = {
    {0, BlockKind::Full, "read4_2d_ff"},
    {256, BlockKind::Full, "read4_3d_ff"},
    {512, BlockKind::Single, "write4_2d_fi_clamp_none"},
    {513, BlockKind::Full, "read_array_2d_ff"},
    {769, BlockKind::Single, "write_array_2d_fi_clamp_none"},
    {770, BlockKind::Full, "read8_2d_ff"},
    {1026, BlockKind::Single, "write8_2d_fi_clamp_none"},
};

constexpr Entry kTransposed[] = {
    {0, BlockKind::Full, "read_1d_ff"},  // lends block 512's routines, see substitutions
    {256, BlockKind::IntCoord, "read_2d_fi"},
    {512, BlockKind::Full, "read_2d_ff"},
    {768, BlockKind::Full, "read4_2d_ff"},
    {1024, BlockKind::IntCoord, "read_3d_fi"},
    {1280, BlockKind::Full, "read_3d_ff"},
    {1536, BlockKind::Full, "read4_3d_ff"},
    {1792, BlockKind::Full, "read_1d_arr_ff"},  // lends block 2304's routines
    {2048, BlockKind::IntCoord, "read_2d_arr_fi"},
    {2304, BlockKind::Full, "read_2d_arr_ff"},
    {2560, BlockKind::Single, "write_2d_fi_clamp_none"},
    {2561, BlockKind::Single, "write4_2d_fi_clamp_none"},
    {2562, BlockKind::Single, "write_3d_fi_clamp_none"},
    {2563, BlockKind::Full, "read_array_2d_ff"},
    {2819, BlockKind::Single, "write_array_2d_fi_clamp_none"},
    {2820, BlockKind::IntCoord, "read_2d_ii"},
    {3076, BlockKind::NearestOnly, "read_2d_if"},
    {3332, BlockKind::IntCoord, "read_3d_ii"},
    {3588, BlockKind::NearestOnly, "read_3d_if"},
    {3844, BlockKind::IntCoord, "read_2d_arr_ii"},
    {4100, BlockKind::NearestOnly, "read_2d_arr_if"},
    {4356, BlockKind::Single, "write_2d_ii_clamp_none"},
    {4357, BlockKind::Single, "write_3d_ii_clamp_none"},
    {4358, BlockKind::IntCoord, "read_2d_ui"},
    {4614, BlockKind::NearestOnly, "read_2d_uf"},
    {4870, BlockKind::IntCoord, "read_3d_ui"},
    {5126, BlockKind::NearestOnly, "read_3d_uf"},
    {5382, BlockKind::IntCoord, "read_2d_arr_ui"},
    {5638, BlockKind::NearestOnly, "read_2d_arr_uf"},
    {5894, BlockKind::Single, "write_2d_ui_clamp_none"},
    {5895, BlockKind::Single, "write_3d_ui_clamp_none"},
    {5896, BlockKind::Single, "convert_pixel"},
    {5897, BlockKind::Full, "read8_2d_ff"},
    {6153, BlockKind::Single, "write8_2d_fi_clamp_none"},
    {6154, BlockKind::Single, "write8_array_2d_fi_clamp_none"},
};

const char* mode_word(unsigned a) {
    switch (a) {
    case 0: return "clamp_none";
    case 1: return "clamp";
    case 2: return "clamp_edge";
    case 3: return "clamp_repeat";
    case 4: return "clamp_mirrored_repeat";
    }
    // Reached for 5 to 7, which trap_reason rejects before slot_info asks for a name.
    std::abort();
}

// The trap reason for sampler index s in a block, or nullptr when the setting is legal. The rows
// are tried in order; the first that matches decides.
const char* trap_reason(BlockKind kind, std::size_t first, unsigned s) {
    // The setting packs address mode in bits 0-2, normalized in bit 3, filter in bits 4-5 and mip
    // in bits 6-7. For example, 20 gives a = 4, n = 0, f = 1, m = 0.
    const unsigned a = s & 7u;
    const unsigned n = (s >> 3) & 1u;
    const unsigned f = (s >> 4) & 3u;
    const unsigned m = (s >> 6) & 3u;
    const bool intCoord = kind == BlockKind::IntCoord;
    const bool nearestOnly = kind == BlockKind::NearestOnly;
    const bool floatCoord = kind == BlockKind::Full || nearestOnly;

    if (m == 3) return "unknown_mip_mode";
    if (m == 2) return "anisotropic_mip_filtering_is_not_a_feature_of_OpenCL_1_0";
    if (m == 1) return "linear_mip_filtering_is_not_a_feature_of_OpenCL_1_0";
    if (f == 3) return "unknown_filter_mode";
    if (f == 2) return "anisotropic_filtering_is_not_a_feature_of_OpenCL_1_0";
    if (a >= 5) return "unknown_address_mode";
    // With several faults the address mode is named first: 27 (a = 3, n = 1, f = 1) reports
    // clamp_repeat.
    if (intCoord && a == 3) return "integer_coords_may_not_use_clamp_repeat";
    if (intCoord && a == 4) return "integer_coords_may_not_use_clamp_mirrored_repeat";
    if (intCoord && n == 1) return "integer_coords_may_not_use_normalized_coords";
    if (intCoord && f == 1) return "integer_coords_must_use_nearest_filter_mode";
    // Must come before the clamp_repeat rows below, so 19 reports the filter while 3 falls through
    // to the address mode.
    if (nearestOnly && f == 1) {
        // Signed 3D and signed 2D-array reads name the address-mode reason for setting 20.
        if ((first == 3588 || first == 4100) && s == 20)
            return "clamp_mirrored_repeat_must_use_normalized_coords";
        return "read_imagei_and_read_imageu_must_use_nearest_filter_mode";
    }
    // Normalized repeat modes pass: 3 traps, 11 is legal. That leaves 16 legal settings in a Full
    // block, 8 in NearestOnly and 3 in IntCoord.
    if (floatCoord && a == 3 && n == 0) return "clamp_repeat_must_use_normalized_coords";
    if (floatCoord && a == 4 && n == 0) return "clamp_mirrored_repeat_must_use_normalized_coords";
    return nullptr;
}

// Expects a setting that trap_reason has passed, since the upper filter bit and the mip bits are
// ignored here. In a Full block 25 gives "normalized_linear_clamp"; integer coordinates get the
// address word alone.
std::string sampler_words(BlockKind kind, unsigned s) {
    const unsigned a = s & 7u;
    if (kind == BlockKind::IntCoord) return mode_word(a);
    std::string w = (s & 8u) ? "normalized_" : "unnormalized_";
    w += (s & 16u) ? "linear_" : "nearest_";
    return w + mode_word(a);
}

}  // namespace

// One past the last entry of each layout (1026 and 6154), so it must change along with them.
std::size_t table_slots(TableKind kind) { return kind == TableKind::Plain ? 1027 : 6155; }

SlotInfo slot_info(TableKind kind, std::size_t slot, std::string_view isa) {
    const bool plain = kind == TableKind::Plain;
    const Entry* begin = plain ? std::begin(kPlain) : std::begin(kTransposed);
    const Entry* end = plain ? std::end(kPlain) : std::end(kTransposed);
    // Without this check, a slot past the end would take the name of the final Single entry.
    if (slot >= table_slots(kind)) std::abort();
    const Entry* e = begin;
    // Keeps the last entry starting at or before the slot. Plain slot 600 lands in block 513,
    // giving setting 87, whose mip field of 1 makes it a trap.
    for (const Entry* p = begin; p != end && p->first <= slot; ++p) e = p;

    const std::string unit = plain ? "_unorm16_rgbx_" : "_transposed_unorm16_rgbx_";
    SlotInfo info;
    info.blockFirst = e->first;
    info.blockKind = e->kind;
    if (e->kind == BlockKind::Single) {
        info.symbol = "__" + std::string(e->stem) + unit + std::string(isa);
        return info;
    }
    const unsigned s = static_cast<unsigned>(slot - e->first);
    if (const char* reason = trap_reason(e->kind, e->first, s)) {
        info.trap = true;
        // Trap names carry neither unit word nor ISA, so both table kinds share them.
        info.symbol = std::string(kTrapPrefix) + reason;
        return info;
    }
    // Transposed slot 16 becomes read_2d_ff, while slot 17 keeps read_1d_ff.
    std::string stem = e->stem;
    // 1D images and 1D arrays borrow the 2D and 2D-array routines, except for linear clamp to
    // border, which has 1D routines of its own.
    if (!plain && e->first == 0 && s != 17 && s != 25) stem = "read_2d_ff";
    if (!plain && e->first == 1792 && s != 17 && s != 25) stem = "read_2d_arr_ff";
    info.symbol = "__" + stem + "_" + sampler_words(e->kind, s) + unit + std::string(isa);
    return info;
}

}  // namespace ref
