// The symbol grammar of every routine, and the legal sampler settings of each block kind.
//
// A routine's C++ name is its stem, the setting's words and the unit's word pasted together:
// U16_NAME(read_2d_ff, unnormalized_linear_clamp, _transposed). Its symbol is that name between
// "__" and "_unorm16_rgbx_<ISA>". The definitions (entry.h) and the table units both spell a
// routine only through U16_NAME and U16_SYMBOL, so the two cannot drift apart.
#pragma once

#include "common/copy.h"

#define U16_NAME_(stem, words, unit) stem##_##words##unit
#define U16_NAME(stem, words, unit) U16_NAME_(stem, words, unit)
#define U16_SYMBOL(name) "__" U16_STR(name) "_unorm16_rgbx_" U16_ISA

// The legal sampler settings of a block, as X(words, samplerIndex, extra...).
#define U16_NEAREST_SAMPLERS(X, ...)                           \
    X(unnormalized_nearest_clamp_none, 0, __VA_ARGS__)         \
    X(unnormalized_nearest_clamp, 1, __VA_ARGS__)              \
    X(unnormalized_nearest_clamp_edge, 2, __VA_ARGS__)         \
    X(normalized_nearest_clamp_none, 8, __VA_ARGS__)           \
    X(normalized_nearest_clamp, 9, __VA_ARGS__)                \
    X(normalized_nearest_clamp_edge, 10, __VA_ARGS__)          \
    X(normalized_nearest_clamp_repeat, 11, __VA_ARGS__)        \
    X(normalized_nearest_clamp_mirrored_repeat, 12, __VA_ARGS__)

#define U16_LINEAR_SAMPLERS(X, ...)                            \
    X(unnormalized_linear_clamp_none, 16, __VA_ARGS__)         \
    X(unnormalized_linear_clamp, 17, __VA_ARGS__)              \
    X(unnormalized_linear_clamp_edge, 18, __VA_ARGS__)         \
    X(normalized_linear_clamp_none, 24, __VA_ARGS__)           \
    X(normalized_linear_clamp, 25, __VA_ARGS__)                \
    X(normalized_linear_clamp_edge, 26, __VA_ARGS__)           \
    X(normalized_linear_clamp_repeat, 27, __VA_ARGS__)         \
    X(normalized_linear_clamp_mirrored_repeat, 28, __VA_ARGS__)

// Every setting of a full block: nearest, then linear.
#define U16_FULL_SAMPLERS(X, ...)        \
    U16_NEAREST_SAMPLERS(X, __VA_ARGS__) \
    U16_LINEAR_SAMPLERS(X, __VA_ARGS__)

// The settings in which 1D images and 1D arrays have routines of their own (linear clamp to
// border); they borrow the 2D and 2D-array routines for every other setting.
#define U16_1D_BORDER_SAMPLERS(X, ...)                         \
    X(unnormalized_linear_clamp, 17, __VA_ARGS__)              \
    X(normalized_linear_clamp, 25, __VA_ARGS__)

// Integer-coordinate blocks name only the address mode.
#define U16_INT_COORD_MODES(X, ...) \
    X(clamp_none, 0, __VA_ARGS__)   \
    X(clamp, 1, __VA_ARGS__)        \
    X(clamp_edge, 2, __VA_ARGS__)
