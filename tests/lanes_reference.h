// Scalar reference of the four-lane 2D float reads: the path the four lanes choose together and
// each lane's colour on that path. Built on the per-axis stages and blends of the one-work-item
// references; plain C++, no intrinsics.
#ifndef U16_TESTS_LANES_REFERENCE_H
#define U16_TESTS_LANES_REFERENCE_H

#include <array>
#include <cstdint>

#include "linear_reference.h"
#include "texel_reference.h"

namespace ref {

enum class LanePath { Contiguous, Stride2, Gather, BorderGather };
const char* path_name(LanePath p);

struct Image2 {
    const uint8_t* data = nullptr;  // texel (0, 0)
    int64_t pitch = 0;
    int32_t width = 1, height = 1;
};

struct Result4 {
    std::array<Lanes, 4> pixel;  // pixel k = (r, g, b, a) bits of lane k
    LanePath path = LanePath::Gather;
};

// smp: one of the sixteen legal settings of a full sampler block.
Result4 read4(Sampler smp, const Image2& image, const float x[4], const float y[4]);

// The sixteen floats a routine returns, in register order: pixels 0..3 (plain) or the planes
// R, G, B, A (transposed).
std::array<uint32_t, 16> registers(const Result4& r, bool transposed);

}  // namespace ref

#endif  // U16_TESTS_LANES_REFERENCE_H
