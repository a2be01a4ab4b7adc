#include "span_planes_reference.h"

#include <bit>
#include <cmath>

#include "lanes_reference.h"
#include "linear_reference.h"
#include "nearest_reference.h"

namespace ref {

namespace {

int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

Texel texel_at(const SpanImage& im, int64_t x, int64_t y) {
    return load_texel(im.data + y * im.pitch + x * 6);
}
Pixel scaled(const SpanImage& im, int64_t x, int64_t y) { return single_texel(texel_at(im, x, y)); }
Image2 image2(const SpanImage& im) { return {im.data, im.pitch, im.width, im.height}; }

void put(SpanResult& r, uint64_t g, SpanRole role, const Lanes p[4]) {
    r.roles[g] = role;
    for (int k = 0; k < 4; ++k) r.pixels[4 * g + k] = p[k];
}

// The nearest row run with coordinates x0 + i that move by 4.0 per group, its interior length
// decided once from the float coordinate ((W + 0.5 - x) / 4, truncated) and bounded by the
// texels left in the row; where the float length promised more, the span ends on the walk.
void nearest_row_run(const SpanImage& im, const SpanRequest& q, SpanResult& r) {
    const uint64_t groups = r.roles.size();
    const Sampler smp = Sampler::from_index(1);
    const float W = float(im.width);
    float x[4], y[4] = {q.y0, q.y0, q.y0, q.y0};
    for (int k = 0; k < 4; ++k) x[k] = q.x0 + float(wrap(int64_t{q.start} + k));
    auto add = [&](float v) { for (float& c : x) c = c + v; };
    auto count_ge0 = [&] { int n = 0; for (float c : x) n += c >= 0.0f; return n; };
    const Lanes zero4[4] = {border_result(), border_result(), border_result(), border_result()};
    uint64_t g = 0;
    while (g < groups && count_ge0() == 0) put(r, g++, SpanRole::Zero, zero4), add(4.0f);
    if (g < groups && count_ge0() != 4) {
        put(r, g++, SpanRole::FourLane, read4(smp, image2(im), x, y).pixel.data());
        add(4.0f);
    }
    if (g >= groups) return;
    float m = x[0];
    for (float c : x) m = c < m ? c : m;
    int32_t n = trunc_i32(((W + 0.5f) - m) * 0.25f);
    if (!(float(n) > 0.0f)) n = 0;
    int64_t remaining = wrap(int64_t{static_cast<uint32_t>(groups)} - static_cast<uint32_t>(g));
    if (remaining < 0) remaining = 0;
    const int32_t ix = trunc_i32(x[0]), iy = trunc_i32(q.y0);
    bool crossing = false;
    float xr[4] = {x[0], x[1], x[2], x[3]};
    if (remaining > n) {
        const float a = float(n) * 4.0f;
        for (int k = 0; k < 4; ++k) xr[k] = x[k] + a, crossing |= xr[k] < W;
    } else {
        n = static_cast<int32_t>(remaining);
    }
    const int64_t room = ix >= 0 && ix <= im.width ? (int64_t{im.width} - ix) / 4 : 0;
    const bool cut = n > room;
    if (cut) n = static_cast<int32_t>(room);
    for (int32_t j = 0; j < n; ++j, ++g) {
        Lanes p[4];
        for (int k = 0; k < 4; ++k) p[k] = lanes_of(scaled(im, int64_t{ix} + 4 * j + k, iy));
        put(r, g, SpanRole::RowRun, p);
    }
    if (cut) {
        // The rest of the span: each group through the four-lane read at its own coordinates.
        for (; g < groups; ++g) {
            float xx[4], yy[4];
            for (int k = 0; k < 4; ++k) {
                const float i = float(wrap(int64_t{q.start} + int64_t(4 * g) + k));
                xx[k] = q.x0 + q.dx * i, yy[k] = q.y0 + q.dy * i;
            }
            put(r, g, SpanRole::FourLane, read4(smp, image2(im), xx, yy).pixel.data());
        }
        return;
    }
    if (crossing && g < groups) put(r, g++, SpanRole::FourLane, read4(smp, image2(im), xr, y).pixel.data());
    for (; g < groups; ++g) put(r, g, SpanRole::Zero, zero4);
}

// The whole-step row runs with steps +1 and -1 off a texel centre: the sliding loop also writes
// the group right after the interior when its outermost lane reaches one texel past the row
// (forward: the lane's second column is the width; backward: its first column is -1, and only
// when that group is the kept group of a two-group step). That lane blends the row's outermost
// texel with itself (clamp to edge) or with the border; the other lanes and rows as inside.
void sliding_end(bool border, const SpanImage& im, const SpanRequest& q, SpanResult& r) {
    const int32_t d = round_to_int32(q.dx);
    const float ox = border || q.x0 < 1073741824.0f ? q.x0 : 1073741824.0f;  // clamp to edge: o
    const float oy = border || q.y0 < 1073741824.0f ? q.y0 : 1073741824.0f;
    const float tx = ox + -0.5f, ty = oy + -0.5f;
    const float fx = floor_exact(tx), fy = floor_exact(ty);
    if (fx == tx || (d != 1 && d != -1)) return;
    const float wx = tx - fx, wy = ty - fy;
    const int32_t i0y = trunc_i32(fy), maxY = im.height - 1;
    const bool exactY = fy == ty;
    int32_t top = i0y;
    bool two = !exactY, topIn = true, bottomIn = true;
    if (!border) {
        if (top < 0) top = 0, two = false;
        else if (top >= maxY) top = maxY, two = false;
    } else {
        topIn = top >= 0 && top <= maxY;
        bottomIn = top + 1 >= 0 && top + 1 <= maxY;
        if (two && !bottomIn) return;  // the fade covers the interior only
    }
    const uint64_t groups = r.roles.size();
    uint64_t f = 0;
    while (f < groups && r.roles[f] != SpanRole::Interior) ++f;
    if (f == groups) return;
    uint64_t end = f;
    while (end < groups && r.roles[end] == SpanRole::Interior) ++end;
    if (end == groups) return;
    const int64_t c0 = int64_t{trunc_i32(fx)} + int64_t{d} * q.start;
    const int64_t x = c0 + int64_t{d} * 4 * int64_t(end), x3 = x + 3 * d;
    const bool extra = d > 0 ? x3 + 1 == im.width : (x3 == -1 && end - f >= 2 && (end - f) % 2 == 0);
    if (!extra) return;
    auto lane = [&](int k, int64_t row) {
        const int64_t c = x + d * k;  // first column
        Pixel l, rr;
        if (c < 0) l = border ? zero_pixel() : scaled(im, c + 1, row);
        else l = scaled(im, c, row);
        if (c + 1 >= im.width) rr = border ? zero_pixel() : scaled(im, c, row);
        else rr = scaled(im, c + 1, row);
        return lerp(l, rr, wx);
    };
    Lanes p[4];
    for (int k = 0; k < 4; ++k) {
        const Pixel t = topIn ? lane(k, top) : zero_pixel();
        p[k] = lanes_of(two ? lerp(t, lane(k, int64_t{top} + 1), wy) : t);
    }
    put(r, end, SpanRole::Interior, p);
}

}  // namespace

SpanResult span_planes(unsigned s, const SpanImage& image, const SpanRequest& q) {
    SpanResult r = span_read(s, image, q);
    if (s == 1 && r.path == SpanPath::NearestRowRun) nearest_row_run(image, q, r);
    if ((s == 17 || s == 18) && r.path == SpanPath::RowRun) sliding_end(s == 17, image, q, r);
    return r;
}

}  // namespace ref
