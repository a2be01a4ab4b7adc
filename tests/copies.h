// The library's instruction-set copies, best first, and whether this processor runs each: the one
// list the tests, the benchmarks and the example use. Header only, C++17. Only tables_of names
// the library's tables; the example, which opens the library rather than linking it, never
// calls it.
#ifndef U16_TESTS_COPIES_H
#define U16_TESTS_COPIES_H

#include <unorm16_rgbx/unorm16_rgbx.h>

#include <cstdlib>
#include <cstring>

namespace u16copies {

struct CopyInfo {
    const char* isa;        // suffix of the table symbols
    const char* needs;      // the instructions it uses, for messages
    bool avx;               // 256-bit values travel in ymm registers
    bool (*runs_here)();    // whether this processor has those instructions
};

// __builtin_cpu_supports takes literal feature names, so each copy has its own test.
inline bool has_avx() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}
inline bool has_sse41() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("ssse3");
}
inline bool has_sse2() { return true; }  // every x86-64 processor

inline constexpr CopyInfo kCopies[] = {
    {"AVX10", "AVX (no AVX2, FMA or F16C)", true, has_avx},
    {"SSE41", "SSE4.1 and SSSE3", false, has_sse41},
    {"SSE3", "SSE2", false, has_sse2},
};

inline const CopyInfo* find_copy(const char* isa) {
    for (const CopyInfo& c : kCopies) {
        if (std::strcmp(c.isa, isa) == 0) return &c;
    }
    return nullptr;
}

// The two tables of a copy, for programs linked with the library.
struct Tables {
    const void* const* plain;       // __FunctionTable_<isa>
    const void* const* transposed;  // __FunctionTableTransposed_<isa>
};
inline Tables tables_of(const CopyInfo& c) {
    if (std::strcmp(c.isa, "AVX10") == 0) return {__FunctionTable_AVX10, __FunctionTableTransposed_AVX10};
    if (std::strcmp(c.isa, "SSE41") == 0) return {__FunctionTable_SSE41, __FunctionTableTransposed_SSE41};
    if (std::strcmp(c.isa, "SSE3") == 0) return {__FunctionTable_SSE3, __FunctionTableTransposed_SSE3};
    std::abort();
}

}  // namespace u16copies

#endif  // U16_TESTS_COPIES_H
