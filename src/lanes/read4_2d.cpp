// The four-lane 2D float reads of both tables: blocks 0 (whole pixels) and 768 (channel planes).
#include "entry/entry.h"
#include "core/read4_2d.h"

namespace u16::U16_NS::lanes {

U16_RETURN4_ENTRIES(U16_FULL_SAMPLERS, read4_2d_ff, , (const ImageDescriptor* d, __m128 x, __m128 y),
                    core::read4<Sampler{kSampler}, false>(d, x, y))
U16_RETURN4_ENTRIES(U16_FULL_SAMPLERS, read4_2d_ff, _transposed,
                    (const ImageDescriptor* d, __m128 x, __m128 y), core::read4<Sampler{kSampler}, true>(d, x, y))

}  // namespace u16::U16_NS::lanes
