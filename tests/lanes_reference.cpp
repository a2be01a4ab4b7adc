/*
 * Computes in scalar code what a four-lane 2D read has to return. read4 sends the sampler to
 * linear or nearest; each of them first turns all four lanes into texel indices, then settles one
 * path for the whole group, and only then builds the pixels. That order matters because the path
 * decides whether neighbours are blended before or after scaling, which can change the last bit.
 * registers lays the finished pixels out in register order.
 */
#include "lanes_reference.h"

#include "nearest_reference.h"

namespace ref {

namespace {

Texel texel_at(const Image2& im, int32_t x, int32_t y) {
    return load_texel(im.data + int64_t{y} * im.pitch + int64_t{x} * 6);
}

// A texel as it enters a scale-then-lerp blend: border texels are transparent black.
Pixel scaled(const Image2& im, int32_t x, int32_t y) {
    if (x < 0 || y < 0) return zero_pixel();
    return single_texel(texel_at(im, x, y));
}

bool all_equal(const int32_t v[4]) { return v[1] == v[0] && v[2] == v[0] && v[3] == v[0]; }

// Lanes at columns c, c + step, c + 2 step, c + 3 step (32-bit wrapping).
bool stepped(const int32_t v[4], uint32_t step) {
    // Unsigned arithmetic keeps the wrap defined. Columns 3, 4, 5, 6 with step 1 lose 1, 2, 3
    // after the first and all come back to 3.
    for (uint32_t k = 1; k < 4; ++k) {
        if (static_cast<uint32_t>(v[k]) - k * step != static_cast<uint32_t>(v[0])) return false;
    }
    return true;
}

Result4 nearest(Sampler smp, const Image2& im, const float x[4], const float y[4]) {
    int32_t ix[4], iy[4];
    bool outside = false;
    for (int k = 0; k < 4; ++k) {
        ix[k] = nearest_axis(smp, x[k], float(im.width));
        iy[k] = nearest_axis(smp, y[k], float(im.height));
        // The OR is negative as soon as one index is, since a negative index has its sign bit set.
        outside |= (ix[k] | iy[k]) < 0;
    }
    Result4 r;
    if (smp.mode == Mode::Border && outside) r.path = LanePath::BorderGather;
    else if (all_equal(iy) && stepped(ix, 1)) r.path = LanePath::Contiguous;
    else r.path = LanePath::Gather;
    for (int k = 0; k < 4; ++k) {
        const bool out = r.path == LanePath::BorderGather && (ix[k] | iy[k]) < 0;
        r.pixel[k] = out ? border_result() : float_result(texel_at(im, ix[k], iy[k]));
    }
    return r;
}

Result4 linear(Sampler smp, const Image2& im, const float x[4], const float y[4]) {
    Axis ax[4], ay[4];
    int32_t x0[4], x1[4], y0[4], y1[4];
    bool outside = false, colSkip = true, rowSkip = true;
    for (int k = 0; k < 4; ++k) {
        ax[k] = linear_axis(smp, x[k], float(im.width), im.width - 1);
        ay[k] = linear_axis(smp, y[k], float(im.height), im.height - 1);
        x0[k] = ax[k].i0, x1[k] = ax[k].i1, y0[k] = ay[k].i0, y1[k] = ay[k].i1;
        outside |= (x0[k] | x1[k] | y0[k] | y1[k]) < 0;
        // A blend is dropped for the group as a whole: one lane with two different columns sends
        // the other three through lerp as well.
        colSkip &= x0[k] == x1[k];
        rowSkip &= y0[k] == y1[k];
    }
    Result4 r;
    if (smp.mode == Mode::Border && outside) {
        r.path = LanePath::BorderGather;
    } else if (all_equal(y0) && all_equal(y1)) {
        // Stride2 needs adjacent pairs that do not overlap, such as x0 = 0, 2, 4, 6 with x1 = 1,
        // 3, 5, 7.
        bool stride2 = stepped(x0, 2) && stepped(x1, 2);
        for (int k = 0; k < 4; ++k) stride2 &= x1[k] == x0[k] + 1;
        r.path = stepped(x0, 1) && stepped(x1, 1) ? LanePath::Contiguous
                 : stride2                        ? LanePath::Stride2
                                                  : LanePath::Gather;
    } else {
        r.path = LanePath::Gather;
    }
    for (int k = 0; k < 4; ++k) {
        auto row = [&](int32_t yy) {
            // This path blends the stored values and scales afterwards; the others scale each
            // texel first.
            if (r.path == LanePath::Stride2) {
                return pair_texels(texel_at(im, x0[k], yy), texel_at(im, x1[k], yy), ax[k].w);
            }
            const Pixel a = scaled(im, x0[k], yy);
            return colSkip ? a : lerp(a, scaled(im, x1[k], yy), ax[k].w);
        };
        const Pixel top = row(y0[k]);
        r.pixel[k] = lanes_of(rowSkip ? top : lerp(top, row(y1[k]), ay[k].w));
    }
    return r;
}

}  // namespace

const char* path_name(LanePath p) {
    switch (p) {
        case LanePath::Contiguous: return "ContiguousRowPath";
        case LanePath::Stride2: return "Stride2RowPath";
        case LanePath::Gather: return "GatherPath";
        case LanePath::BorderGather: return "BorderGather";
    }
    return "?";
}

Result4 read4(Sampler smp, const Image2& image, const float x[4], const float y[4]) {
    return smp.linear ? linear(smp, image, x, y) : nearest(smp, image, x, y);
}

std::array<uint32_t, 16> registers(const Result4& r, bool transposed) {
    std::array<uint32_t, 16> out{};
    for (int k = 0; k < 4; ++k) {
        for (int c = 0; c < 4; ++c) {
            // Channel 2 of pixel 1 lands at 1 * 4 + 2 = 6 when plain and at 2 * 4 + 1 = 9 when
            // transposed.
            out[transposed ? c * 4 + k : k * 4 + c] = r.pixel[k][c];
        }
    }
    return out;
}

}  // namespace ref
