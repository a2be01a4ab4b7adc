// The span reads into whole pixels: block 513 of the plain table.
#include <immintrin.h>

#include <cstdint>

#include "core/linear_2d.h"
#include "entry/entry.h"
#include "span/pixels.h"
#include "span/read.h"

namespace u16::U16_NS::span {

// Descriptor rdi, origin xmm0, step xmm1, start esi, count rdx, output rcx; returns 0 in eax. The
// symbols keep the name of the table block, read_array_2d_ff.
U16_ENTRIES_AS(U16_FULL_SAMPLERS, span_2d_ff, read_array_2d_ff, , int,
            (const ImageDescriptor* d, __m128 origin, __m128 step, int32_t start, uint64_t count, float* out),
            span_read<Sampler{kSampler}>(d, origin, step, start, count, WholePixels{out}))

// The one-pixel linear clamp-to-edge read of this unit: in no table, kept by name. The
// clamp-to-edge span read computes the same core inline for its single samples and edge runs.
U16_ENTRY(__m128, read_2d_ff_unnormalized_linear_clamp_edge, (const ImageDescriptor* d, __m128 c)) {
    return core::read_linear_2d<kLinearEdge>(d, c);
}

}  // namespace u16::U16_NS::span
