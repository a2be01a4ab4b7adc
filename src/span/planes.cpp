// The span reads into channel planes: block 2563 of the transposed table.
#include <immintrin.h>

#include <cstdint>

#include "entry/entry.h"
#include "span/planes.h"
#include "span/read.h"

namespace u16::U16_NS::span {

// Descriptor rdi, origin xmm0, step xmm1, start esi, count rdx, R rcx, G r8, B r9, A on the stack.
U16_ENTRIES_AS(U16_FULL_SAMPLERS, span_2d_ff, read_array_2d_ff, _transposed, int,
            (const ImageDescriptor* d, __m128 origin, __m128 step, int32_t start, uint64_t count,
             float* r, float* g, float* b, float* a),
            span_read<Sampler{kSampler}>(d, origin, step, start, count, ChannelPlanes{r, g, b, a}))

}  // namespace u16::U16_NS::span
