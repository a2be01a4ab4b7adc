/*
 * Computes the expected result of a four-lane 3D read, one lane at a time. read4_3d hands a
 * nearest sampler to nearest and otherwise runs trilinear for each lane. Both take texel indices
 * from the per-axis stages, where a negative index marks a texel outside. Clamp to border must act
 * on that mark before texel_at forms an address, since texel_at checks no index.
 */
#include "lanes_3d_reference.h"

#include "linear_reference.h"
#include "nearest_reference.h"

namespace ref {

namespace {

Texel texel_at(const Image3& im, int32_t x, int32_t y, int32_t z) {
    return load_texel(im.data + texel_offset(x, y, z, im.rowPitch, im.slicePitch));
}

Result4 nearest(Sampler smp, const Image3& im, const float x[4], const float y[4],
                          const float z[4]) {
    int32_t ix[4], iy[4], iz[4];
    bool outside = false;
    for (int k = 0; k < 4; ++k) {
        ix[k] = nearest_axis(smp, x[k], float(im.width));
        iy[k] = nearest_axis(smp, y[k], float(im.height));
        iz[k] = nearest_axis(smp, z[k], float(im.depth));
        // The sign bit survives the OR, so one negative axis is enough: -1 | 2 | 3 is -1.
        outside |= (ix[k] | iy[k] | iz[k]) < 0;
    }
    Result4 r;
    r.path = smp.mode == Mode::Border && outside ? LanePath::BorderGather : LanePath::Gather;
    for (int k = 0; k < 4; ++k) {
        const bool out = smp.mode == Mode::Border && (ix[k] | iy[k] | iz[k]) < 0;
        r.pixel[k] = out ? border_result() : float_result(texel_at(im, ix[k], iy[k], iz[k]));
    }
    return r;
}

// One lane: the eight corners, every one fetched (an outside one of clamp to border enters as
// zero, unread), then the seven lerps.
Pixel trilinear(Sampler smp, const Image3& im, float x, float y, float z) {
    const Axis a[3] = {linear_axis(smp, x, float(im.width), im.width - 1),
                             linear_axis(smp, y, float(im.height), im.height - 1),
                             linear_axis(smp, z, float(im.depth), im.depth - 1)};
    auto corner = [&](int i, int j, int k) {
        const int32_t xi = i ? a[0].i1 : a[0].i0, yi = j ? a[1].i1 : a[1].i0, zi = k ? a[2].i1 : a[2].i0;
        // Decided per corner, so a lane across a face keeps its inside texels: unnormalised x =
        // 0.25 gives i0 = -1, i1 = 0 and w = 0.75, a 0.75 share.
        if (smp.mode == Mode::Border && (xi | yi | zi) < 0) return zero_pixel();
        return single_texel(texel_at(im, xi, yi, zi));
    };
    // Keep the order x, y, z: rounding can make another order differ in the last bit, and the
    // tests compare bits.
    auto along_x = [&](int j, int k) { return lerp(corner(0, j, k), corner(1, j, k), a[0].w); };
    auto along_y = [&](int k) { return lerp(along_x(0, k), along_x(1, k), a[1].w); };
    return lerp(along_y(0), along_y(1), a[2].w);
}

}  // namespace

Result4 read4_3d(Sampler smp, const Image3& im, const float x[4], const float y[4], const float z[4]) {
    if (!smp.linear) return nearest(smp, im, x, y, z);
    Result4 r;
    r.path = smp.mode == Mode::Border ? LanePath::BorderGather : LanePath::Gather;
    for (int k = 0; k < 4; ++k) r.pixel[k] = lanes_of(trilinear(smp, im, x[k], y[k], z[k]));
    return r;
}

}  // namespace ref
