// Slots whose content the slot rule's consequences name one by one; checked against the model and
// against every copy's tables.
#ifndef U16_TESTS_SLOT_CASES_H
#define U16_TESTS_SLOT_CASES_H

#include <cstddef>
#include <string>

#include "slots_reference.h"

namespace u16test {

// Named slots of the slot rule, each checked against the model here and against the library in
// the table tests.
struct NamedSlot {
    // Slot numbers are counted separately in each table, so a slot means nothing without its kind,
    // and slot_info takes both. The two tables also differ in size and in how often each trap
    // reason occurs.
    ref::TableKind kind;
    // A zero-based index, which must stay below table_slots(kind). Rows written as a sum give a
    // starting slot plus an offset of at most 255; rows with a single number name the slot
    // directly. For example, 3608 is the same slot as 3588 + 20.
    std::size_t slot;
    // For a trap this is only the reason, without kTrapPrefix. For a routine it must end in an
    // underscore, because the instruction set name is appended with no separator. The table uses
    // string literals, so the pointers stay valid for the whole run.
    const char* symbol;  // "<ISA>"-less: routines get the suffix appended
    // Decides how symbol is completed and is also compared with SlotInfo::trap, so a wrong flag
    // fails on both the name and the kind of entry.
    bool trap;
};

// The rows pin sharing and precedence. Slots 26 and 512 + 26 name one routine, yet 17 and 529,
// also 512 apart, name a 1D and a 2D read. One offset can trap for different reasons: 19 reports
// missing normalized coordinates from 512, the filter rule from 4614 and the integer coordinate
// rule from 2820. From 4358, offset 16 reports the filter, but 24 reports normalized coordinates.
// Larger offsets reach the filter and mip traps: 48 is an unknown filter mode, 64 linear mip
// filtering, and 192 and 255 an unknown mip mode.
inline const NamedSlot kNamedSlots[] = {
    {ref::TableKind::Transposed, 512 + 26, "__read_2d_ff_normalized_linear_clamp_edge_transposed_unorm16_rgbx_", false},
    {ref::TableKind::Transposed, 26, "__read_2d_ff_normalized_linear_clamp_edge_transposed_unorm16_rgbx_", false},
    {ref::TableKind::Transposed, 17, "__read_1d_ff_unnormalized_linear_clamp_transposed_unorm16_rgbx_", false},
    {ref::TableKind::Transposed, 25, "__read_1d_ff_normalized_linear_clamp_transposed_unorm16_rgbx_", false},
    {ref::TableKind::Transposed, 529, "__read_2d_ff_unnormalized_linear_clamp_transposed_unorm16_rgbx_", false},
    {ref::TableKind::Transposed, 16, "__read_2d_ff_unnormalized_linear_clamp_none_transposed_unorm16_rgbx_", false},
    {ref::TableKind::Transposed, 528, "__read_2d_ff_unnormalized_linear_clamp_none_transposed_unorm16_rgbx_", false},
    {ref::TableKind::Transposed, 1809, "__read_1d_arr_ff_unnormalized_linear_clamp_transposed_unorm16_rgbx_", false},
    {ref::TableKind::Transposed, 1817, "__read_1d_arr_ff_normalized_linear_clamp_transposed_unorm16_rgbx_", false},
    {ref::TableKind::Transposed, 2321, "__read_2d_arr_ff_unnormalized_linear_clamp_transposed_unorm16_rgbx_", false},
    {ref::TableKind::Transposed, 1808, "__read_2d_arr_ff_unnormalized_linear_clamp_none_transposed_unorm16_rgbx_", false},
    {ref::TableKind::Transposed, 2320, "__read_2d_arr_ff_unnormalized_linear_clamp_none_transposed_unorm16_rgbx_", false},
    {ref::TableKind::Transposed, 512 + 3, "clamp_repeat_must_use_normalized_coords", true},
    {ref::TableKind::Transposed, 3076 + 3, "clamp_repeat_must_use_normalized_coords", true},
    {ref::TableKind::Transposed, 256 + 3, "integer_coords_may_not_use_clamp_repeat", true},
    {ref::TableKind::Plain, 0 + 3, "clamp_repeat_must_use_normalized_coords", true},
    {ref::TableKind::Transposed, 512 + 19, "clamp_repeat_must_use_normalized_coords", true},
    {ref::TableKind::Transposed, 4614 + 19, "read_imagei_and_read_imageu_must_use_nearest_filter_mode", true},
    {ref::TableKind::Transposed, 3588 + 19, "read_imagei_and_read_imageu_must_use_nearest_filter_mode", true},
    {ref::TableKind::Transposed, 2820 + 19, "integer_coords_may_not_use_clamp_repeat", true},
    {ref::TableKind::Transposed, 2820 + 27, "integer_coords_may_not_use_clamp_repeat", true},
    {ref::TableKind::Transposed, 2820 + 11, "integer_coords_may_not_use_clamp_repeat", true},
    {ref::TableKind::Transposed, 1280 + 20, "clamp_mirrored_repeat_must_use_normalized_coords", true},
    {ref::TableKind::Plain, 770 + 20, "clamp_mirrored_repeat_must_use_normalized_coords", true},
    {ref::TableKind::Transposed, 3608, "clamp_mirrored_repeat_must_use_normalized_coords", true},
    {ref::TableKind::Transposed, 4120, "clamp_mirrored_repeat_must_use_normalized_coords", true},
    {ref::TableKind::Transposed, 3076 + 20, "read_imagei_and_read_imageu_must_use_nearest_filter_mode", true},
    {ref::TableKind::Transposed, 4614 + 20, "read_imagei_and_read_imageu_must_use_nearest_filter_mode", true},
    {ref::TableKind::Transposed, 5126 + 20, "read_imagei_and_read_imageu_must_use_nearest_filter_mode", true},
    {ref::TableKind::Transposed, 5638 + 20, "read_imagei_and_read_imageu_must_use_nearest_filter_mode", true},
    {ref::TableKind::Transposed, 1024 + 20, "integer_coords_may_not_use_clamp_mirrored_repeat", true},
    {ref::TableKind::Transposed, 4358 + 24, "integer_coords_may_not_use_normalized_coords", true},
    {ref::TableKind::Transposed, 4358 + 25, "integer_coords_may_not_use_normalized_coords", true},
    {ref::TableKind::Transposed, 4358 + 26, "integer_coords_may_not_use_normalized_coords", true},
    {ref::TableKind::Transposed, 4358 + 16, "integer_coords_must_use_nearest_filter_mode", true},
    {ref::TableKind::Transposed, 3076 + 21, "unknown_address_mode", true},
    {ref::TableKind::Transposed, 512 + 13, "unknown_address_mode", true},
    {ref::TableKind::Transposed, 3076 + 14, "unknown_address_mode", true},
    {ref::TableKind::Transposed, 256 + 15, "unknown_address_mode", true},
    {ref::TableKind::Transposed, 512 + 32, "anisotropic_filtering_is_not_a_feature_of_OpenCL_1_0", true},
    {ref::TableKind::Transposed, 256 + 47, "anisotropic_filtering_is_not_a_feature_of_OpenCL_1_0", true},
    {ref::TableKind::Transposed, 3076 + 48, "unknown_filter_mode", true},
    {ref::TableKind::Transposed, 512 + 64, "linear_mip_filtering_is_not_a_feature_of_OpenCL_1_0", true},
    {ref::TableKind::Plain, 513 + 128, "anisotropic_mip_filtering_is_not_a_feature_of_OpenCL_1_0", true},
    {ref::TableKind::Transposed, 2820 + 192, "unknown_mip_mode", true},
    {ref::TableKind::Transposed, 5382 + 255, "unknown_mip_mode", true},
    {ref::TableKind::Transposed, 2560, "__write_2d_fi_clamp_none_transposed_unorm16_rgbx_", false},
    {ref::TableKind::Transposed, 5896, "__convert_pixel_transposed_unorm16_rgbx_", false},
    {ref::TableKind::Transposed, 6154, "__write8_array_2d_fi_clamp_none_transposed_unorm16_rgbx_", false},
    {ref::TableKind::Plain, 1026, "__write8_2d_fi_clamp_none_unorm16_rgbx_", false},
    {ref::TableKind::Plain, 769, "__write_array_2d_fi_clamp_none_unorm16_rgbx_", false},
    {ref::TableKind::Transposed, 4358 + 2, "__read_2d_ui_clamp_edge_transposed_unorm16_rgbx_", false},
    {ref::TableKind::Transposed, 4100 + 12, "__read_2d_arr_if_normalized_nearest_clamp_mirrored_repeat_transposed_unorm16_rgbx_", false},
};

// Builds the full name that slot_info is expected to return, so the table needs one row per slot
// rather than one per instruction set. The isa text must match the string given to slot_info
// exactly.
inline std::string named_slot_symbol(const NamedSlot& n, const char* isa) {
    // Each branch starts from a std::string because two character pointers cannot be added. Slot
    // 5896 with "SSE3" gives "__convert_pixel_transposed_unorm16_rgbx_SSE3"; slot 2820 + 192 gives
    // kTrapPrefix followed by "unknown_mip_mode", whatever isa is.
    return n.trap ? std::string(ref::kTrapPrefix) + n.symbol : std::string(n.symbol) + isa;
}

}  // namespace u16test

#endif  // U16_TESTS_SLOT_CASES_H
