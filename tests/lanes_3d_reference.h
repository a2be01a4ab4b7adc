// Scalar reference of the four-lane 3D float reads: per lane the nearest texel or the eight
// corners, each scaled, blended x, then y, then z; under clamp to border an outside texel is not
// fetched and enters as zero. Built on the per-axis stages and blends of the one-work-item
// references; plain C++, no intrinsics.
#ifndef U16_TESTS_LANES_3D_REFERENCE_H
#define U16_TESTS_LANES_3D_REFERENCE_H

#include <cstdint>

#include "lanes_reference.h"

namespace ref {

struct Image3 {
    const uint8_t* data = nullptr;  // texel (0, 0, 0)
    int64_t rowPitch = 0, slicePitch = 0;
    int32_t width = 1, height = 1, depth = 1;
};

// The path is Gather, or BorderGather where a clamp-to-border nearest call has a lane outside
// (every lane is then decided by itself) and for every linear clamp-to-border call.
Result4 read4_3d(Sampler smp, const Image3& image, const float x[4], const float y[4],
                 const float z[4]);

}  // namespace ref

#endif  // U16_TESTS_LANES_3D_REFERENCE_H
