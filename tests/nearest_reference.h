// Scalar reference of the nearest coordinate stage and of the layer selection of array reads:
// plain C++, no intrinsics, one function per concept. The library's copies are compared with it
// bit for bit; it works on indices, which the caller turns into pixels.
#ifndef U16_TESTS_NEAREST_REFERENCE_H
#define U16_TESTS_NEAREST_REFERENCE_H

#include <cstdint>
#include <optional>

#include "texel_reference.h"

namespace ref {

// ---- primitives ----
// minps/maxps: the second operand wins unless the first is strictly smaller / larger, so a NaN
// first operand yields the bound.
float min_first(float a, float b);
float max_first(float a, float b);
// Conversion toward zero; NaN and values without a 32-bit result give INT32_MIN (cvttps).
int32_t trunc_i32(float v);
float floor_exact(float v);
float rint_exact(float v);  // ties to even
float normalise(float s, float n, bool normalized);

// ---- the stage, one function per address mode; n is the axis extent ----
int32_t nearest_none(float s, float n, bool normalized);
int32_t nearest_edge(float s, float n, bool normalized);
int32_t nearest_border(float s, float n, bool normalized);  // negative: outside
int32_t nearest_repeat(float s, float n);
int32_t nearest_mirror(float s, float n);
int32_t nearest_axis(Sampler smp, float s, float n);

// Whether the stage owes an exact index for s on an axis of extent n. Outside, the decided
// behaviour still keeps repeat and mirrored repeat inside the image.
bool within_limits(Sampler smp, float s, float n);

// ---- layer selection ----
int32_t select_layer(float z, float layers);              // float coordinates
int32_t select_layer_int(int32_t z, int32_t lastLayer);   // integer coordinates

// ---- whole reads: the texel read, or nullopt for the border colour ----
enum class Shape { Image2d, Image3d, Array2d };
std::optional<Index3> nearest_texel(Sampler smp, Shape shape, const float coord[3],
                                         const float size[3]);
// Integer-coordinate reads of 2D arrays.
std::optional<Index3> array_int_texel(Mode mode, const int32_t coord[3],
                                           const int32_t maxIndex[3]);

}  // namespace ref

#endif  // U16_TESTS_NEAREST_REFERENCE_H
