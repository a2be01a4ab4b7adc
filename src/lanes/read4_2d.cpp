// The four-lane 2D float reads of both tables: blocks 0 (whole pixels) and 768 (channel planes).
#include "lanes/entry.h"

namespace u16::U16_NS::lanes {

// The entries carry no sanitizer instrumentation: a sanitizer's epilogue (stack shadow clean-up)
// would run after the registers are pinned and may use the vector registers that hold results.
// flatten keeps each entry one body with no calls, whatever the inliner would decide alone.
#define U16_READ4(words, s, unit, transposed)                                                     \
    __attribute__((visibility("hidden"), flatten, no_sanitize("address", "undefined")))           \
    Read4Ret read4_##words##unit(                                                                 \
        const ImageDescriptor* d, __m128 x, __m128 y) asm(U16_SYM("read4_2d_ff_" #words #unit)); \
    Read4Ret read4_##words##unit(const ImageDescriptor* d, __m128 x, __m128 y) {                  \
        const Quad q = read4<s, transposed>(d, x, y);                                             \
        U16_RETURN_QUAD(q);                                                                       \
    }

#define U16_READ4_BOTH(words, s, _)        \
    U16_READ4(words, s, , false)           \
    U16_READ4(words, s, _transposed, true)

U16_NEAREST_SAMPLERS(U16_READ4_BOTH, _)
U16_LINEAR_SAMPLERS(U16_READ4_BOTH, _)

}  // namespace u16::U16_NS::lanes
