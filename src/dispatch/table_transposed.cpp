// The transposed table of one copy: channel-plane multi-lane access and every one-work-item
// access.
#define U16_UNIT _transposed
// Must be set before the include, because the header expands it while defining the traps. With 1,
// each reason gets its own trap and its own case in trap_fn, whatever its plain flag says; a
// reason left out would reach no_routine_built and stop the build.
#define U16_TRAP_IN_UNIT(plain) 1
#include "dispatch/table_builder.h"

namespace u16::U16_NS::tables {

namespace slot = unorm16_rgbx::transposed_slots;

// Each line declares the hidden routines of a block and defines its block_<stem> lookup: 16
// settings for a full block, 8 for nearest, 3 for integer coordinates. The stems must match the
// routine definitions, since the symbol is spelt from them.
U16_FULL_BLOCK(read_2d_ff)
U16_FULL_BLOCK(read_3d_ff)
U16_FULL_BLOCK(read_2d_arr_ff)
U16_FULL_BLOCK(read4_2d_ff)
U16_FULL_BLOCK(read4_3d_ff)
U16_FULL_BLOCK(read8_2d_ff)
U16_FULL_BLOCK(read_array_2d_ff)
U16_NEAREST_BLOCK(read_2d_if)
U16_NEAREST_BLOCK(read_3d_if)
U16_NEAREST_BLOCK(read_2d_arr_if)
U16_NEAREST_BLOCK(read_2d_uf)
U16_NEAREST_BLOCK(read_3d_uf)
U16_NEAREST_BLOCK(read_2d_arr_uf)
U16_INT_BLOCK(read_2d_fi)
U16_INT_BLOCK(read_3d_fi)
U16_INT_BLOCK(read_2d_arr_fi)
U16_INT_BLOCK(read_2d_ii)
U16_INT_BLOCK(read_3d_ii)
U16_INT_BLOCK(read_2d_arr_ii)
U16_INT_BLOCK(read_2d_ui)
U16_INT_BLOCK(read_3d_ui)
U16_INT_BLOCK(read_2d_arr_ui)

// 1D images and 1D arrays borrow the 2D and 2D-array routines, except for linear clamp to
// border, which has routines of their own.
U16_1D_BLOCK(read_1d_ff, read_2d_ff)
U16_1D_BLOCK(read_1d_arr_ff, read_2d_arr_ff)

U16_SINGLE(write_2d_fi_clamp_none)
U16_SINGLE(write4_2d_fi_clamp_none)
U16_SINGLE(write_3d_fi_clamp_none)
U16_SINGLE(write_array_2d_fi_clamp_none)
U16_SINGLE(write_2d_ii_clamp_none)
U16_SINGLE(write_3d_ii_clamp_none)
U16_SINGLE(write_2d_ui_clamp_none)
U16_SINGLE(write_3d_ui_clamp_none)
U16_SINGLE(convert_pixel)
U16_SINGLE(write8_2d_fi_clamp_none)
U16_SINGLE(write8_array_2d_fi_clamp_none)

using dispatch::kMirrorNamed;
using dispatch::kNoQuirk;

// Row order does not matter, as setting s of a block lands in slot first + s. The kind must agree
// with the macro that made the lookup: an integer-coordinate lookup knows only settings 0 to 2, so
// asking it for a legal 8 fails the build. The quirk reaches only dispatch::decide, never the
// lookup.
constexpr Block kBlocks[] = {
    {slot::kRead_1d_ff, Kind::Full, kNoQuirk, block_read_1d_ff},
    {slot::kRead_2d_fi, Kind::IntCoord, kNoQuirk, block_read_2d_fi},
    {slot::kRead_2d_ff, Kind::Full, kNoQuirk, block_read_2d_ff},
    {slot::kRead4_2d, Kind::Full, kNoQuirk, block_read4_2d_ff},
    {slot::kRead_3d_fi, Kind::IntCoord, kNoQuirk, block_read_3d_fi},
    {slot::kRead_3d_ff, Kind::Full, kNoQuirk, block_read_3d_ff},
    {slot::kRead4_3d, Kind::Full, kNoQuirk, block_read4_3d_ff},
    {slot::kRead_1d_arr_ff, Kind::Full, kNoQuirk, block_read_1d_arr_ff},
    {slot::kRead_2d_arr_fi, Kind::IntCoord, kNoQuirk, block_read_2d_arr_fi},
    {slot::kRead_2d_arr_ff, Kind::Full, kNoQuirk, block_read_2d_arr_ff},
    {slot::kReadSpan_2d, Kind::Full, kNoQuirk, block_read_array_2d_ff},
    {slot::kRead_2d_ii, Kind::IntCoord, kNoQuirk, block_read_2d_ii},
    {slot::kRead_2d_if, Kind::NearestOnly, kNoQuirk, block_read_2d_if},
    {slot::kRead_3d_ii, Kind::IntCoord, kNoQuirk, block_read_3d_ii},
    {slot::kRead_3d_if, Kind::NearestOnly, kMirrorNamed, block_read_3d_if},
    {slot::kRead_2d_arr_ii, Kind::IntCoord, kNoQuirk, block_read_2d_arr_ii},
    {slot::kRead_2d_arr_if, Kind::NearestOnly, kMirrorNamed, block_read_2d_arr_if},
    {slot::kRead_2d_ui, Kind::IntCoord, kNoQuirk, block_read_2d_ui},
    {slot::kRead_2d_uf, Kind::NearestOnly, kNoQuirk, block_read_2d_uf},
    {slot::kRead_3d_ui, Kind::IntCoord, kNoQuirk, block_read_3d_ui},
    {slot::kRead_3d_uf, Kind::NearestOnly, kNoQuirk, block_read_3d_uf},
    {slot::kRead_2d_arr_ui, Kind::IntCoord, kNoQuirk, block_read_2d_arr_ui},
    {slot::kRead_2d_arr_uf, Kind::NearestOnly, kNoQuirk, block_read_2d_arr_uf},
    {slot::kRead8_2d, Kind::Full, kNoQuirk, block_read8_2d_ff},
};

// These slots skip dispatch::decide and are filled after the blocks; one that falls inside a block
// or appears twice fails the build. A routine paired with the wrong slot does not, because Fn
// hides every signature.
constexpr Single kSingles[] = {
    {slot::kWrite_2d_f, single_write_2d_fi_clamp_none()},
    {slot::kWrite4_2d, single_write4_2d_fi_clamp_none()},
    {slot::kWrite_3d_f, single_write_3d_fi_clamp_none()},
    {slot::kWriteSpan_2d, single_write_array_2d_fi_clamp_none()},
    {slot::kWrite_2d_i, single_write_2d_ii_clamp_none()},
    {slot::kWrite_3d_i, single_write_3d_ii_clamp_none()},
    {slot::kWrite_2d_u, single_write_2d_ui_clamp_none()},
    {slot::kWrite_3d_u, single_write_3d_ui_clamp_none()},
    {slot::kConvertPixel, single_convert_pixel()},
    {slot::kWrite8_2d, single_write8_2d_fi_clamp_none()},
    {slot::kWrite8Span_2d, single_write8_array_2d_fi_clamp_none()},
};

// constinit forces build to run at compile time, which turns its checks for gaps and overlaps into
// build errors. extern is needed because a const at namespace scope would otherwise have internal
// linkage. The asm label replaces the mangled name, so U16_ISA is what tells the copies' tables
// apart.
__attribute__((visibility("default"), used)) extern constinit const Table<slot::kCount> transposed
    asm("__FunctionTableTransposed_" U16_ISA) = build<slot::kCount>(kBlocks, kSingles);

}  // namespace u16::U16_NS::tables
