// The four-lane 3D float reads of both tables: blocks 256 (whole pixels) and 1536 (channel planes).
#include "entry/entry.h"
#include "lanes/read4_3d.h"

namespace u16::U16_NS::lanes {

#define U16_READ4_3D_PARAMS (const ImageDescriptor* d, __m128 x, __m128 y, __m128 z)
U16_RETURN4_ENTRIES(U16_FULL_SAMPLERS, read4_3d_ff, , U16_READ4_3D_PARAMS, read4_3d<kSampler, false>(d, x, y, z))
U16_RETURN4_ENTRIES(U16_FULL_SAMPLERS, read4_3d_ff, _transposed, U16_READ4_3D_PARAMS,
                    read4_3d<kSampler, true>(d, x, y, z))
#undef U16_READ4_3D_PARAMS

}  // namespace u16::U16_NS::lanes
