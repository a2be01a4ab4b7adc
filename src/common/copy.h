// Which instruction-set copy this translation unit builds, and the inline policy of every routine.
//
// Every routine family is compiled once per copy; the build defines exactly one U16_COPY_<ISA>.
// All per-copy code lives in the namespace U16_NS so that no inline helper built with one copy's
// flags can be merged by the linker into another copy.
#pragma once

// The build names the copy: U16_NS (its namespace) and U16_ISA (the suffix of its symbols) come
// with the copy's compiler flags, beside U16_COPY_<ISA>, which only the primitive layer
// (common/simd.h) and the entry layer's register return (entry/entry.h) test.
#if !defined(U16_NS) || !defined(U16_ISA)
#error "the build defines U16_NS and U16_ISA for the copy it compiles"
#endif

#define U16_CAT_(a, b) a##b
#define U16_CAT(a, b) U16_CAT_(a, b)
#define U16_STR_(...) #__VA_ARGS__
#define U16_STR(...) U16_STR_(__VA_ARGS__)

// U16_WHEN(flag, tokens): the tokens where flag expands to 1, nothing where it expands to 0.
#define U16_WHEN_0(...)
#define U16_WHEN_1(...) __VA_ARGS__
#define U16_WHEN(flag, ...) U16_CAT(U16_WHEN_, flag)(__VA_ARGS__)

// Every helper below the entries is forced inline: a routine is one straight body that calls
// nothing and keeps its values in registers. U16_INLINE marks functions, U16_ALWAYS_INLINE
// lambdas. Under AddressSanitizer helpers stay ordinary inline functions: the register-pinning
// entries are not instrumented, and an instrumented helper inlined into them would write into a
// frame whose shadow nobody cleared; those entries then call the instrumented core instead.
#if defined(__SANITIZE_ADDRESS__)
#define U16_ALWAYS_INLINE
#else
#define U16_ALWAYS_INLINE __attribute__((always_inline))
#endif
#define U16_INLINE U16_ALWAYS_INLINE inline
