/*
 * Computes one linearly filtered sample in scalar steps, as the reference for bit-exact
 * comparison. linear_axis turns a coordinate into two texel indices and a weight, with the address
 * mode already applied. read_linear and read_1d_border then choose how to fetch and blend from
 * those indices. The blends nest x inside y inside z, and the result is returned as raw float
 * bits. Whether stored values are scaled before or after the x blend changes the last bit, so each
 * path keeps its own order.
 */
#include "linear_reference.h"

#include <bit>
#include <cmath>

namespace ref {

// ---------------------------------------------------------------------------------------------
float repeat_fraction(float s) { return max_first(min_first(s - floor_exact(s), 1.0f), 0.0f); }

float mirror_fold(float s) {
    // Subtracting the nearest even integer folds s into one mirrored period: 2.25 gives
    // rint(1.125) = 1, so |2.25 - 2| = 0.25.
    const float t = rint_exact(0.5f * s);
    return min_first(std::fabs(s - (t + t)), 1.0f);
}

float linear_u(Sampler smp, float s, float n) {
    switch (smp.mode) {
        case Mode::Edge:
            return smp.normalized ? n * max_first(min_first(s, 1.0f), 0.0f)
                                  : max_first(min_first(s, n), 0.0f);
        case Mode::Repeat: return n * repeat_fraction(s);
        case Mode::Mirror: return n * mirror_fold(s);
        default: return smp.normalized ? s * n : s;
    }
}

static int32_t add_wrapping(int32_t a, int32_t b) {
    // Unsigned addition wraps, whereas signed overflow would be undefined for an index at the top
    // of the range.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

Axis linear_axis(Sampler smp, float s, float n, int32_t m) {
    Axis a;
    a.up = linear_u(smp, s, n) + -0.5f;
    const float f = floor_exact(a.up);
    // For unnormalised s = 3.75, up is 3.25, giving indices 3 and 4 and weight 0.25.
    a.i0 = trunc_i32(f);
    a.i1 = add_wrapping(a.i0, f != a.up ? 1 : 0);  // ceil(u'); NaN counts as not whole
    a.w = a.up - f;
    const int32_t period = m + 1;
    switch (smp.mode) {
        case Mode::None: break;
        case Mode::Border:
            // Indices past the end become -1, so one sign test below marks outside on either end.
            // With n = 8 and u = 8.25, i0 stays 7 and i1 turns from 8 into -1.
            if (a.i0 > m) a.i0 = -1;
            if (a.i1 > m) a.i1 = -1;
            break;
        case Mode::Edge:
        case Mode::Mirror:
            // Both indices limited to the image (i0 above M only for even extents past 2^23).
            a.i0 = a.i0 < 0 ? 0 : (a.i0 > m ? m : a.i0);
            // No lower limit is needed: linear_u keeps u at 0 or above, so up is at least -0.5 and
            // its ceiling at least 0.
            a.i1 = a.i1 > m ? m : a.i1;
            break;
        case Mode::Repeat:
            // One period is enough because u lies in [0, n]. With n = 8, u = 0 gives -1 and 0,
            // which become 7 and 0.
            a.i0 = a.i0 < 0 ? a.i0 + period : (a.i0 > m ? a.i0 - period : a.i0);
            a.i1 = a.i1 < 0 ? a.i1 + period : (a.i1 > m ? a.i1 - period : a.i1);
            break;
    }
    // Must follow the address mode, since limiting or wrapping can merge two neighbours into one
    // texel; the weight is then ignored.
    a.exact = a.i0 == a.i1;
    a.out0 = a.i0 < 0;
    a.out1 = a.i1 < 0;
    return a;
}

// ---------------------------------------------------------------------------------------------
float lerp(float a, float b, float w) {
    const float d = b - a;
    const float p = w * d;
    return a + p;
}

Pixel lerp(const Pixel& a, const Pixel& b, float w) {
    Pixel r;
    for (int c = 0; c < 4; ++c) r[c] = lerp(a[c], b[c], w);
    return r;
}

Pixel single_texel(Texel t) {
    return {read_channel(t.r), read_channel(t.g), read_channel(t.b), 1.0f};
}

Pixel pair_texels(Texel a, Texel b, float w) {
    // Scaling once after the blend rounds differently from blending scaled texels: 257 and 258 at
    // weight 0.5 give 0x3B80C081 here, but 0x3B80C080 when scaled first.
    const float s = read_scale();
    return {lerp(float(a.r), float(b.r), w) * s, lerp(float(a.g), float(b.g), w) * s,
            lerp(float(a.b), float(b.b), w) * s, 1.0f};
}

Pixel zero_pixel() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

Lanes lanes_of(const Pixel& p) {
    return {std::bit_cast<uint32_t>(p[0]), std::bit_cast<uint32_t>(p[1]),
            std::bit_cast<uint32_t>(p[2]), std::bit_cast<uint32_t>(p[3])};
}

// ---------------------------------------------------------------------------------------------
namespace {

enum class RowForm { Single, Pair, Wrap };

// The sample of one inside path: x decides the row form once, then y, then z.
Pixel inside_path(Sampler smp, const Axis ax[3], int axes, int32_t layer, const Fetch& fetch) {
    const Axis& x = ax[0];
    RowForm form = RowForm::Pair;
    if (x.exact) form = RowForm::Single;
    else if (smp.mode == Mode::Repeat && x.i1 < x.i0) form = RowForm::Wrap;

    auto row = [&](int32_t j, int32_t k) {
        switch (form) {
            case RowForm::Single: return single_texel(fetch(x.i0, j, k));
            case RowForm::Pair: return pair_texels(fetch(x.i0, j, k), fetch(x.i1, j, k), x.w);
            case RowForm::Wrap: break;
        }
        return lerp(single_texel(fetch(x.i0, j, k)), single_texel(fetch(x.i1, j, k)), x.w);
    };
    auto slice = [&](int32_t k) {
        const Pixel top = row(ax[1].i0, k);
        // An exact axis returns early so that the second row is not fetched at all.
        return ax[1].exact ? top : lerp(top, row(ax[1].i1, k), ax[1].w);
    };
    if (axes == 2) return slice(layer);
    const Pixel first = slice(ax[2].i0);
    return ax[2].exact ? first : lerp(first, slice(ax[2].i1), ax[2].w);
}

// Texel by texel, each scaled, zero for every outside texel (which is never fetched).
Pixel border_path(const Axis ax[3], int axes, int32_t layer, const Fetch& fetch) {
    const Axis& x = ax[0];
    auto texel = [&](bool outside, int32_t i, int32_t j, int32_t k) {
        return outside ? zero_pixel() : single_texel(fetch(i, j, k));
    };
    auto row = [&](bool outside, int32_t j, int32_t k) {
        if (outside) return zero_pixel();
        const Pixel left = texel(x.out0, x.i0, j, k);
        // Texels are scaled first even when both columns are inside, unlike the adjacent pair in
        // inside_path.
        return x.exact ? left : lerp(left, texel(x.out1, x.i1, j, k), x.w);
    };
    auto slice = [&](bool outside, int32_t k) {
        if (outside) return zero_pixel();
        const Pixel top = row(ax[1].out0, ax[1].i0, k);
        return ax[1].exact ? top : lerp(top, row(ax[1].out1, ax[1].i1, k), ax[1].w);
    };
    // A layer is selected, not filtered, so it never counts as outside.
    if (axes == 2) return slice(false, layer);
    const Pixel first = slice(ax[2].out0, ax[2].i0);
    return ax[2].exact ? first : lerp(first, slice(ax[2].out1, ax[2].i1), ax[2].w);
}

}  // namespace

Lanes read_linear(Sampler smp, Shape shape, const float coord[3], const Extent& e,
                       const Fetch& fetch, LinearPath* path) {
    const int axes = shape == Shape::Image3d ? 3 : 2;
    Axis ax[3];
    for (int k = 0; k < axes; ++k) ax[k] = linear_axis(smp, coord[k], e.size[k], e.maxIndex[k]);
    const int32_t layer = shape == Shape::Array2d ? select_layer(coord[2], e.size[2]) : 0;
    bool outside = false;
    if (smp.mode == Mode::Border) {
        // A single outside index on any axis moves the whole sample to the border path, including
        // its inside rows.
        for (int k = 0; k < axes; ++k) outside |= ax[k].out0 || ax[k].out1;
    }
    if (path) *path = outside ? LinearPath::BorderTexels : LinearPath::Inside;
    return lanes_of(outside ? border_path(ax, axes, layer, fetch)
                            : inside_path(smp, ax, axes, layer, fetch));
}

Lanes read_1d_border(bool normalized, bool array, const float coord[3], const Extent& e,
                          const Fetch& fetch) {
    const Axis x = linear_axis(Sampler{Mode::Border, normalized}, coord[0], e.size[0], e.maxIndex[0]);
    const int32_t layer = array ? select_layer(coord[2], e.size[2]) : 0;
    if (!x.out0 && !x.out1) {
        return lanes_of(x.exact ? single_texel(fetch(x.i0, 0, layer))
                                : pair_texels(fetch(x.i0, 0, layer), fetch(x.i1, 0, layer), x.w));
    }
    // Exact inside samples have already returned, so exact here means the shared index is outside.
    // Past this line exactly one of the two texels is inside.
    if (x.exact || (x.out0 && x.out1)) return lanes_of(zero_pixel());
    // Alpha fades along with colour: x = 8.25 on 8 texels has weight 0.75 towards zero, leaving
    // alpha 0.25.
    if (x.out1) return lanes_of(lerp(single_texel(fetch(x.i0, 0, layer)), zero_pixel(), x.w));
    return lanes_of(lerp(zero_pixel(), single_texel(fetch(x.i1, 0, layer)), x.w));
}

bool colour_owed(Sampler smp, float s, float n) {
    const float u = normalise(s, n, smp.normalized);
    switch (smp.mode) {
        // At these limits up is 0 and n - 1, so both indices stay inside without any limiting. NaN
        // fails the comparisons and gives false.
        case Mode::None: return u >= 0.5f && u <= n - 0.5f;
        case Mode::Border: return std::isfinite(u);
        default: return true;
    }
}

}  // namespace ref
