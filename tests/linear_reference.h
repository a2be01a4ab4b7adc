// Scalar reference of the linear filter: the per-axis stage, the blend, the texel forms and the
// paths of the one-work-item linear reads. Plain C++, no intrinsics, one function per concept;
// the library's copies are compared with it bit for bit.
#ifndef U16_TESTS_LINEAR_REFERENCE_H
#define U16_TESTS_LINEAR_REFERENCE_H

#include <array>
#include <cstdint>
#include <functional>

#include "nearest_reference.h"
#include "texel_reference.h"

namespace ref {

// ---- the stage, one axis ----
struct Axis {
    float up = 0;          // u - 0.5
    int32_t i0 = 0, i1 = 0;
    float w = 0;           // weight of the i1 texel
    bool exact = false;    // i0 == i1 after the address mode
    bool out0 = false, out1 = false;  // clamp to border: the index lies outside
};

float repeat_fraction(float s);  // s - floor(s), limited to [0, 1] (NaN and infinities give 1)
float mirror_fold(float s);      // |s - 2 rint(s / 2)|, limited to at most 1
float linear_u(Sampler smp, float s, float n);  // texel-space coordinate before the offset
Axis linear_axis(Sampler smp, float s, float n, int32_t m);

// ---- values ----
using Pixel = std::array<float, 4>;  // r, g, b, alpha
float lerp(float a, float b, float w);  // a + w * (b - a), each operation rounded
Pixel lerp(const Pixel& a, const Pixel& b, float w);
Pixel single_texel(Texel t);                          // scaled, alpha 1.0
Pixel pair_texels(Texel a, Texel b, float w);    // blended stored values, then scaled
Pixel zero_pixel();
Lanes lanes_of(const Pixel& p);

// ---- reads ----
// Fetches texel (x, y, z) of the image (z: slice of a 3D image or layer of an array; 0 for 2D).
using Fetch = std::function<Texel(int32_t x, int32_t y, int32_t z)>;

struct Extent {
    float size[3] = {1, 1, 1};
    int32_t maxIndex[3] = {0, 0, 0};
};

// The path a sample takes, for tests that check it.
enum class LinearPath { Inside, BorderTexels };

// coord: x, y and z (3D) or layer (arrays).
Lanes read_linear(Sampler smp, Shape shape, const float coord[3], const Extent& e,
                       const Fetch& fetch, LinearPath* path = nullptr);
// The clamp-to-border reads of 1D images (row 0) and 1D arrays (layer from coord[2]).
Lanes read_1d_border(bool normalized, bool array, const float coord[3], const Extent& e,
                          const Fetch& fetch);

// Whether the library owes the reference's colour for s on an axis (u finite for clamp to
// border, the texel-centre range for address mode none; repeat, mirrored repeat and clamp to
// edge owe it for every input).
bool colour_owed(Sampler smp, float s, float n);

}  // namespace ref

#endif  // U16_TESTS_LINEAR_REFERENCE_H
