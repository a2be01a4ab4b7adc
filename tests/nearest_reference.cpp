/*
 * Turns a nearest-read coordinate into a texel index, one axis at a time, with no shared state.
 * nearest_texel sends x, y and a 3D image's z through nearest_axis, which picks the rule for the
 * sampler's mode; an array's z is rounded to a layer instead. In border mode a negative index
 * means outside and becomes an empty result. Integer array reads go through array_int_texel.
 */
#include "nearest_reference.h"

#include <cmath>
#include <limits>

namespace ref {

float min_first(float a, float b) { return a < b ? a : b; }
float max_first(float a, float b) { return a > b ? a : b; }

int32_t trunc_i32(float v) {
    // Every float in [-2^31, 2^31) truncates to a 32-bit value; the rest is the "indefinite" one.
    if (!(v >= -2147483648.0f && v < 2147483648.0f)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

float floor_exact(float v) { return std::floor(v); }
float rint_exact(float v) { return std::nearbyint(v); }

float normalise(float s, float n, bool normalized) { return normalized ? s * n : s; }

int32_t nearest_none(float s, float n, bool normalized) {
    // Only the top is clamped: -0.5 truncates to 0, but -1 stays -1.
    return trunc_i32(min_first(normalise(s, n, normalized), n + -1.0f));
}

int32_t nearest_edge(float s, float n, bool normalized) {
    // A NaN s becomes the upper bound here, so it ends on the last texel.
    const float c = normalized ? n * max_first(min_first(s, 1.0f), 0.0f)
                               : max_first(min_first(s, n), 0.0f);
    // With n = 4 and s = 1 normalized, c is 4 and the step back gives 3.
    return trunc_i32(c) - (n <= c ? 1 : 0);
}

int32_t nearest_border(float s, float n, bool normalized) {
    const float u = normalise(s, n, normalized);
    // NaN fails both tests, yet trunc_i32 then returns INT32_MIN, which still reads as outside.
    const bool out = u < 0.0f || n <= u;
    return out ? -1 : trunc_i32(u);
}

int32_t nearest_repeat(float s, float n) {
    const float f = s - floor_exact(s);
    const float u = n * f;
    // A tiny negative s such as -1e-9 gives f = 1 after rounding, so u reaches n and must wrap to
    // 0.
    return u == n ? 0 : trunc_i32(u);
}

int32_t nearest_mirror(float s, float n) {
    // t + t is the nearest even integer, so f folds into [0, 1]: s = 1.25 gives t = 1, f = 0.75
    // and, for n = 4, index 3.
    const float t = rint_exact(0.5f * s);
    const float f = std::fabs(s - (t + t));
    const float u = n * f;
    return trunc_i32(u) - (u == n ? 1 : 0);
}

int32_t nearest_axis(Sampler smp, float s, float n) {
    switch (smp.mode) {
        case Mode::None: return nearest_none(s, n, smp.normalized);
        case Mode::Edge: return nearest_edge(s, n, smp.normalized);
        case Mode::Border: return nearest_border(s, n, smp.normalized);
        case Mode::Repeat: return nearest_repeat(s, n);
        case Mode::Mirror: return nearest_mirror(s, n);
    }
    return 0;
}

bool within_limits(Sampler smp, float s, float n) {
    switch (smp.mode) {
        case Mode::None: return normalise(s, n, smp.normalized) > -1.0f || std::isnan(s);
        case Mode::Repeat:
        // An infinite s makes s minus its rounded value NaN, so no index follows.
        case Mode::Mirror: return std::isfinite(s);
        default: return true;
    }
}

int32_t select_layer(float z, float layers) {
    // Layers round rather than truncate: 1.5 selects 2, and NaN selects the last layer.
    const float r = max_first(min_first(rint_exact(z), layers + -1.0f), 0.0f);
    return trunc_i32(r);
}

int32_t select_layer_int(int32_t z, int32_t lastLayer) {
    return z < 0 ? 0 : (z > lastLayer ? lastLayer : z);
}

std::optional<ref::Index3> nearest_texel(Sampler smp, Shape shape, const float coord[3],
                                         const float size[3]) {
    ref::Index3 i;
    i.x = nearest_axis(smp, coord[0], size[0]);
    i.y = nearest_axis(smp, coord[1], size[1]);
    if (shape == Shape::Image3d) i.z = nearest_axis(smp, coord[2], size[2]);
    if (shape == Shape::Array2d) i.z = select_layer(coord[2], size[2]);
    if (smp.mode == Mode::Border) {
        // The layer never decides the border; the depth of a 3D image does.
        if (i.x < 0 || i.y < 0 || (shape == Shape::Image3d && i.z < 0)) return std::nullopt;
    }
    return i;
}

std::optional<ref::Index3> array_int_texel(Mode mode, const int32_t coord[3],
                                           const int32_t maxIndex[3]) {
    // The layer is clamped in every mode, so it is kept out of the address check.
    const int32_t layer = select_layer_int(coord[2], maxIndex[2]);
    const int32_t xy[3] = {coord[0], coord[1], 0};
    auto i = ref::int_coord_address(mode, xy, maxIndex, 2);
    if (!i) return std::nullopt;
    i->z = layer;
    return i;
}

}  // namespace ref
