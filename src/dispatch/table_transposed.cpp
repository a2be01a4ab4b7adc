// The transposed table of one copy: channel-plane multi-lane access and every one-work-item
// access, 6155 slots.
#define U16_UNIT "_transposed"
#define U16_TRAP_IN_UNIT(plain) 1
#include "dispatch/table_builder.h"

namespace u16::U16_NS::tables {

U16_FULL_BLOCK(read_2d_ff, U16_BUILT_NEAREST, U16_BUILT_LINEAR)
U16_FULL_BLOCK(read_3d_ff, U16_BUILT_NEAREST, U16_BUILT_LINEAR)
U16_FULL_BLOCK(read_2d_arr_ff, U16_BUILT_NEAREST, U16_BUILT_LINEAR)
U16_FULL_BLOCK(read4_2d_ff, U16_BUILT_LANES_2D, U16_BUILT_LANES_2D)
U16_FULL_BLOCK(read4_3d_ff, U16_BUILT_LANES_3D, U16_BUILT_LANES_3D)
U16_FULL_BLOCK(read8_2d_ff, U16_BUILT_LANES_2D, U16_BUILT_LANES_2D)
U16_FULL_BLOCK(read_array_2d_ff, U16_BUILT_SPAN_PLANES, U16_BUILT_SPAN_PLANES)
U16_NEAREST_BLOCK(read_2d_if, U16_BUILT_NEAREST)
U16_NEAREST_BLOCK(read_3d_if, U16_BUILT_NEAREST)
U16_NEAREST_BLOCK(read_2d_arr_if, U16_BUILT_NEAREST)
U16_NEAREST_BLOCK(read_2d_uf, U16_BUILT_NEAREST)
U16_NEAREST_BLOCK(read_3d_uf, U16_BUILT_NEAREST)
U16_NEAREST_BLOCK(read_2d_arr_uf, U16_BUILT_NEAREST)
U16_INT_BLOCK(read_2d_fi, 1)
U16_INT_BLOCK(read_3d_fi, 1)
U16_INT_BLOCK(read_2d_arr_fi, U16_BUILT_NEAREST)
U16_INT_BLOCK(read_2d_ii, 1)
U16_INT_BLOCK(read_3d_ii, 1)
U16_INT_BLOCK(read_2d_arr_ii, U16_BUILT_NEAREST)
U16_INT_BLOCK(read_2d_ui, 1)
U16_INT_BLOCK(read_3d_ui, 1)
U16_INT_BLOCK(read_2d_arr_ui, U16_BUILT_NEAREST)

// 1D images and 1D arrays borrow the 2D and 2D-array routines, except for linear clamp to
// border (settings 17 and 25), which have routines of their own.
U16_DECL(unnormalized_linear_clamp, 17, read_1d_ff, U16_BUILT_LINEAR)
U16_DECL(normalized_linear_clamp, 25, read_1d_ff, U16_BUILT_LINEAR)
U16_DECL(unnormalized_linear_clamp, 17, read_1d_arr_ff, U16_BUILT_LINEAR)
U16_DECL(normalized_linear_clamp, 25, read_1d_arr_ff, U16_BUILT_LINEAR)
constexpr Fn block_read_1d_ff(unsigned s) {
    switch (s) {
        U16_CASE(unnormalized_linear_clamp, 17, read_1d_ff, U16_BUILT_LINEAR)
        U16_CASE(normalized_linear_clamp, 25, read_1d_ff, U16_BUILT_LINEAR)
        default: return block_read_2d_ff(s);
    }
}
constexpr Fn block_read_1d_arr_ff(unsigned s) {
    switch (s) {
        U16_CASE(unnormalized_linear_clamp, 17, read_1d_arr_ff, U16_BUILT_LINEAR)
        U16_CASE(normalized_linear_clamp, 25, read_1d_arr_ff, U16_BUILT_LINEAR)
        default: return block_read_2d_arr_ff(s);
    }
}

U16_SINGLE(write_2d_fi_clamp_none, 1)
U16_SINGLE(write4_2d_fi_clamp_none, 1)
U16_SINGLE(write_3d_fi_clamp_none, 1)
U16_SINGLE(write_array_2d_fi_clamp_none, 1)
U16_SINGLE(write_2d_ii_clamp_none, 1)
U16_SINGLE(write_3d_ii_clamp_none, 1)
U16_SINGLE(write_2d_ui_clamp_none, 1)
U16_SINGLE(write_3d_ui_clamp_none, 1)
U16_SINGLE(convert_pixel, 1)
U16_SINGLE(write8_2d_fi_clamp_none, 1)
U16_SINGLE(write8_array_2d_fi_clamp_none, 1)

using dispatch::kMirrorNamedAtTwenty;
using dispatch::kNoQuirk;

constexpr Block kBlocks[] = {
    {0, Kind::Full, kNoQuirk, block_read_1d_ff},
    {256, Kind::IntCoord, kNoQuirk, block_read_2d_fi},
    {512, Kind::Full, kNoQuirk, block_read_2d_ff},
    {768, Kind::Full, kNoQuirk, block_read4_2d_ff},
    {1024, Kind::IntCoord, kNoQuirk, block_read_3d_fi},
    {1280, Kind::Full, kNoQuirk, block_read_3d_ff},
    {1536, Kind::Full, kNoQuirk, block_read4_3d_ff},
    {1792, Kind::Full, kNoQuirk, block_read_1d_arr_ff},
    {2048, Kind::IntCoord, kNoQuirk, block_read_2d_arr_fi},
    {2304, Kind::Full, kNoQuirk, block_read_2d_arr_ff},
    {2563, Kind::Full, kNoQuirk, block_read_array_2d_ff},
    {2820, Kind::IntCoord, kNoQuirk, block_read_2d_ii},
    {3076, Kind::NearestOnly, kNoQuirk, block_read_2d_if},
    {3332, Kind::IntCoord, kNoQuirk, block_read_3d_ii},
    {3588, Kind::NearestOnly, kMirrorNamedAtTwenty, block_read_3d_if},
    {3844, Kind::IntCoord, kNoQuirk, block_read_2d_arr_ii},
    {4100, Kind::NearestOnly, kMirrorNamedAtTwenty, block_read_2d_arr_if},
    {4358, Kind::IntCoord, kNoQuirk, block_read_2d_ui},
    {4614, Kind::NearestOnly, kNoQuirk, block_read_2d_uf},
    {4870, Kind::IntCoord, kNoQuirk, block_read_3d_ui},
    {5126, Kind::NearestOnly, kNoQuirk, block_read_3d_uf},
    {5382, Kind::IntCoord, kNoQuirk, block_read_2d_arr_ui},
    {5638, Kind::NearestOnly, kNoQuirk, block_read_2d_arr_uf},
    {5897, Kind::Full, kNoQuirk, block_read8_2d_ff},
};

constexpr Single kSingles[] = {
    {2560, single_write_2d_fi_clamp_none()},
    {2561, single_write4_2d_fi_clamp_none()},
    {2562, single_write_3d_fi_clamp_none()},
    {2819, single_write_array_2d_fi_clamp_none()},
    {4356, single_write_2d_ii_clamp_none()},
    {4357, single_write_3d_ii_clamp_none()},
    {5894, single_write_2d_ui_clamp_none()},
    {5895, single_write_3d_ui_clamp_none()},
    {5896, single_convert_pixel()},
    {6153, single_write8_2d_fi_clamp_none()},
    {6154, single_write8_array_2d_fi_clamp_none()},
};

__attribute__((visibility("default"), used)) extern constinit const Table<6155> transposed
    asm("__FunctionTableTransposed_" U16_ISA) = build<6155>(kBlocks, kSingles);

}  // namespace u16::U16_NS::tables
