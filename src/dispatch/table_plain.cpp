// The plain table of one copy: multi-lane reads, span read and multi-pixel writes in whole
// pixels. Its blocks all take float coordinates, so only eight trap reasons occur.
#define U16_UNIT
#define U16_TRAP_IN_UNIT(plain) plain
#include "dispatch/table_builder.h"

namespace u16::U16_NS::tables {

namespace slot = unorm16_rgbx::plain_slots;

U16_FULL_BLOCK(read4_2d_ff)
U16_FULL_BLOCK(read4_3d_ff)
U16_FULL_BLOCK(read_array_2d_ff)
U16_FULL_BLOCK(read8_2d_ff)

U16_SINGLE(write4_2d_fi_clamp_none)
U16_SINGLE(write_array_2d_fi_clamp_none)
U16_SINGLE(write8_2d_fi_clamp_none)

using dispatch::kNoQuirk;

constexpr Block kBlocks[] = {
    {slot::kRead4_2d, Kind::Full, kNoQuirk, block_read4_2d_ff},
    {slot::kRead4_3d, Kind::Full, kNoQuirk, block_read4_3d_ff},
    {slot::kReadSpan_2d, Kind::Full, kNoQuirk, block_read_array_2d_ff},
    {slot::kRead8_2d, Kind::Full, kNoQuirk, block_read8_2d_ff},
};

constexpr Single kSingles[] = {
    {slot::kWrite4_2d, single_write4_2d_fi_clamp_none()},
    {slot::kWriteSpan_2d, single_write_array_2d_fi_clamp_none()},
    {slot::kWrite8_2d, single_write8_2d_fi_clamp_none()},
};

__attribute__((visibility("default"), used)) extern constinit const Table<slot::kCount> plain
    asm("__FunctionTable_" U16_ISA) = build<slot::kCount>(kBlocks, kSingles);

}  // namespace u16::U16_NS::tables
