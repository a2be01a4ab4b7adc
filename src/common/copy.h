// Which instruction-set copy this translation unit builds, and how routines get their names.
//
// Every routine family is compiled once per copy; the build defines exactly one U16_COPY_<ISA>.
// All per-copy code lives in the namespace U16_NS so that no inline helper built with one copy's
// flags can be merged by the linker into another copy.
#pragma once

#if defined(U16_COPY_AVX10) + defined(U16_COPY_SSE41) + defined(U16_COPY_SSE3) != 1
#error "exactly one of U16_COPY_AVX10, U16_COPY_SSE41, U16_COPY_SSE3 must be defined"
#endif

#if defined(U16_COPY_AVX10)
#define U16_NS avx10
#define U16_ISA "AVX10"
#elif defined(U16_COPY_SSE41)
#define U16_NS sse41
#define U16_ISA "SSE41"
#else
#define U16_NS sse3
#define U16_ISA "SSE3"
#endif

#define U16_CAT_(a, b) a##b
#define U16_CAT(a, b) U16_CAT_(a, b)

// U16_WHEN(flag, tokens): the tokens where flag expands to 1, nothing where it expands to 0.
#define U16_WHEN_0(...)
#define U16_WHEN_1(...) __VA_ARGS__
#define U16_WHEN(flag, ...) U16_CAT(U16_WHEN_, flag)(__VA_ARGS__)

// Symbol of a routine: "__" stem "_unorm16_rgbx_" ISA, e.g. stem "read_2d_fi_clamp_transposed".
#define U16_SYM(stem) "__" stem "_unorm16_rgbx_" U16_ISA

// Declares and opens the definition of a routine with its exported-by-name (but library-local)
// symbol. Hidden visibility makes the linker keep the name as a local symbol of the library.
//   U16_ROUTINE(__m128, read_2d_fi_clamp, "read_2d_fi_clamp_transposed",
//               (const ImageDescriptor* d, __m128i c)) { ... }
#define U16_ROUTINE(ret, id, stem, params)                                        \
    __attribute__((visibility("hidden"))) ret id params asm(U16_SYM(stem));       \
    ret id params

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

// Integer-coordinate blocks name only the address mode.
#define U16_INT_COORD_MODES(X, ...) \
    X(clamp_none, 0, __VA_ARGS__)   \
    X(clamp, 1, __VA_ARGS__)        \
    X(clamp_edge, 2, __VA_ARGS__)
