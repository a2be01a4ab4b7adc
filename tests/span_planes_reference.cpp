#include "span_planes_reference.h"

#include <array>
#include <bit>
#include <cmath>

#include "linear_reference.h"
#include "nearest_reference.h"

namespace ref {

const char* span_role_name(SpanRole r) {
    switch (r) {
        case SpanRole::Walk: return "walk";
        case SpanRole::Border: return "border";
        case SpanRole::Edge: return "edge";
        case SpanRole::Crossing: return "crossing";
        case SpanRole::Gather: return "gather";
        case SpanRole::Interior: return "interior";
    }
    return "?";
}

namespace {


using Quad = std::array<Pixel, 4>;

constexpr float kEpsilon = 1.1920928955078125e-07f;  // 2^-23

int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
int32_t wrap_add(int32_t a, int32_t b) { return wrap(int64_t{a} + b); }
int32_t wrap_mul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

Texel at(const Image2& im, int64_t x, int64_t y) {
    return load_texel(im.data + y * im.pitch + x * 6);
}
Pixel scaled(const Image2& im, int64_t x, int64_t y) { return ref::single_texel(at(im, x, y)); }
Pixel zero() { return ref::zero_pixel(); }
bool eq_or_unordered(float a, float b) { return !(a < b || a > b); }

struct Run {
    const SpanImage& im;
    const SpanRequest& q;
    uint64_t groups;
    SpanResult r;

    Run(const SpanImage& i, const SpanRequest& rq) : im(i), q(rq), groups((rq.count + 3) / 4) {
        r.pixel.resize(4 * groups);
        r.role.resize(groups);
    }
    void put(uint64_t g, const Quad& p, SpanRole role) {
        for (int k = 0; k < 4; ++k) r.pixel[4 * g + k] = ref::lanes_of(p[k]);
        r.role[g] = role;
    }
    void put(uint64_t g, const Result4& p, SpanRole role) {
        for (int k = 0; k < 4; ++k) r.pixel[4 * g + k] = p.pixel[k];
        r.role[g] = role;
    }
    void put_all(uint64_t from, const Pixel& p, SpanRole role) {
        for (uint64_t g = from; g < groups; ++g) put(g, Quad{p, p, p, p}, role);
    }
    // The index vector of the walks: float(start + k) for group 0, 4.0 more per group.
    void first_index(float idx[4]) const {
        for (int k = 0; k < 4; ++k) idx[k] = float(wrap_add(q.start, k));
    }
    static void advance(float idx[4]) {
        for (int k = 0; k < 4; ++k) idx[k] = idx[k] + 4.0f;
    }
    // The element index of lane k of group g from integers.
    float int_index(uint64_t g, int k) const {
        return float(wrap(int64_t{q.start} + 4 * static_cast<int64_t>(g) + k));
    }
};

// ---- the loop members, and the general path of the nearest members ----
void walk(unsigned s, Run& run, uint64_t from = 0) {
    float idx[4];
    run.first_index(idx);
    if (from) {
        for (int k = 0; k < 4; ++k) idx[k] = run.int_index(from, k);
    }
    for (uint64_t g = from; g < run.groups; ++g) {
        float x[4], y[4];
        for (int k = 0; k < 4; ++k) {
            x[k] = run.q.step[0] * idx[k] + run.q.origin[0];
            y[k] = run.q.step[1] * idx[k] + run.q.origin[1];
        }
        run.put(g, ref::read4(Sampler::from_index(s), run.im.image, x, y), SpanRole::Walk);
        Run::advance(idx);
    }
}

// ---- nearest clamp to border ----
void nearest_border(unsigned s, Run& run) {
    const float x0 = run.q.origin[0], y0 = run.q.origin[1], dx = run.q.step[0], dy = run.q.step[1];
    const bool rowRun = eq_or_unordered(dy, 0.0f) && eq_or_unordered(dx, 1.0f);
    if (rowRun) {
        const int32_t n = wrap(static_cast<int64_t>(static_cast<uint32_t>(run.q.count)) - 1);
        const float limit = 1.0f + std::fabs(float(n)) * -kEpsilon;
        const float frac = x0 - ref::floor_exact(x0);
        if (!(frac >= limit)) {
            if (!(y0 >= 0.0f && run.im.size[1] > y0)) {
                run.put_all(0, zero(), SpanRole::Border);
                run.r.path = "whole-span border";
                return;
            }
            if (!(s & 8u)) {
                run.r.path = "row run";
                const Image2& im = run.im.image;
                const float W = run.im.size[0];
                float x[4], y[4] = {y0, y0, y0, y0};
                float idx[4];
                run.first_index(idx);
                for (int k = 0; k < 4; ++k) x[k] = x0 + idx[k];
                auto any_ge0 = [&] { return x[0] >= 0 || x[1] >= 0 || x[2] >= 0 || x[3] >= 0; };
                auto all_ge0 = [&] { return x[0] >= 0 && x[1] >= 0 && x[2] >= 0 && x[3] >= 0; };
                auto add = [&](float v) { for (float& c : x) c = c + v; };
                uint64_t g = 0;
                while (g < run.groups && !any_ge0()) {
                    run.put(g++, Quad{zero(), zero(), zero(), zero()}, SpanRole::Border);
                    add(4.0f);
                }
                if (g < run.groups && !all_ge0()) {
                    run.put(g++, ref::read4(Sampler::from_index(s), im, x, y), SpanRole::Walk);
                    add(4.0f);
                }
                if (g >= run.groups) return;
                float m = x[0];
                for (float c : x) m = c < m ? c : m;
                const float v = ((W + 0.5f) - m) * 0.25f;
                int32_t len = ref::trunc_i32(v);
                if (!(float(len) > 0.0f)) len = 0;
                int64_t remaining = wrap(int64_t{static_cast<uint32_t>(run.groups)} -
                                         static_cast<uint32_t>(g));
                if (remaining < 0) remaining = 0;
                const int32_t ix = ref::trunc_i32(x[0]);
                bool crossing = false;
                float xr[4] = {x[0], x[1], x[2], x[3]};
                if (remaining > len) {
                    const float a = float(len) * 4.0f;
                    for (int k = 0; k < 4; ++k) {
                        xr[k] = x[k] + a;
                        crossing |= xr[k] < W;
                    }
                } else {
                    len = static_cast<int32_t>(remaining);
                }
                // The row holds (width - ix) / 4 whole groups from column ix on: no more are read.
                const int64_t width = im.width;
                const int64_t room = ix >= 0 && ix <= width ? (width - ix) / 4 : 0;
                const bool cut = len > room;
                if (cut) len = static_cast<int32_t>(room);
                const int32_t iy = ref::trunc_i32(y0);
                for (int32_t j = 0; j < len; ++j, ++g) {
                    Quad p;
                    for (int k = 0; k < 4; ++k) p[k] = scaled(im, int64_t{ix} + 4 * j + k, iy);
                    run.put(g, p, SpanRole::Interior);
                }
                if (cut) {
                    run.r.path = "row run, ended on the general path";
                    return walk(s, run, g);
                }
                if (crossing && g < run.groups) run.put(g++, ref::read4(Sampler::from_index(s), im, xr, y), SpanRole::Walk);
                run.put_all(g, zero(), SpanRole::Border);
                return;
            }
        }
    }
    run.r.path = "general";
    walk(s, run);
}

// ---- the unnormalised linear members ----
struct Entry {
    float o[2], st[2];
    int32_t dint[2];
    bool sel[2];
    float w[2];
    int32_t i0[2], i1[2];
    bool cm[2];
    int32_t first[2];
    int32_t W, H;
};

Entry entry(bool edge, const Run& run) {
    Entry e;
    const int32_t last = wrap(int64_t{run.q.start} + static_cast<int64_t>(static_cast<uint32_t>(run.q.count)) - 1);
    const float lim = 1.0f - std::fabs(float(last) * kEpsilon);
    for (int a = 0; a < 2; ++a) {
        float o = run.q.origin[a];
        if (edge) o = o < 1073741824.0f ? o : 1073741824.0f;
        e.o[a] = o;
        e.st[a] = run.q.step[a];
        e.dint[a] = round_to_int32(e.st[a]);
        const bool whole = float(e.dint[a]) == e.st[a];
        const float t = o + -0.5f;
        const float f = ref::floor_exact(t);
        e.w[a] = t - f;
        e.sel[a] = whole && e.w[a] < lim;
        e.i0[a] = ref::trunc_i32(f);
        e.i1[a] = wrap_add(e.i0[a], f != t ? 1 : 0);
        e.cm[a] = e.i0[a] == e.i1[a];
        e.first[a] = wrap_add(e.i0[a], wrap_mul(e.dint[a], run.q.start));
    }
    e.W = run.im.image.width;
    e.H = run.im.image.height;
    return e;
}

// The whole-step paths' gate: element and texel indices inside the 32-bit range.
bool indices_fit(const Run& run, const Entry& e) {
    constexpr int64_t kLo = INT32_MIN + 8, kHi = INT32_MAX - 8;
    if (run.groups > (uint64_t{1} << 28)) return false;
    const int64_t n0 = run.q.start, n1 = int64_t{run.q.start} + 4 * static_cast<int64_t>(run.groups) - 1;
    if (n1 > kHi) return false;
    for (int a = 0; a < 2; ++a) {
        const int64_t p = e.i0[a] + int64_t{e.dint[a]} * n0, q = e.i0[a] + int64_t{e.dint[a]} * n1;
        if (e.i0[a] < kLo || e.i0[a] > kHi || p < kLo || p > kHi || q < kLo || q > kHi) return false;
    }
    return true;
}

Sampler sampler(bool edge) { return {edge ? Mode::Edge : Mode::Border, false, true}; }

// The four-lane read's gather arithmetic: every texel scaled first (the border's texels zero),
// x blended, then y; a blend that no lane needs is left out.
Quad gather4(bool edge, const Image2& im, const float x[4], const float y[4]) {
    ref::Axis ax[4], ay[4];
    bool colSkip = true, rowSkip = true;
    for (int k = 0; k < 4; ++k) {
        ax[k] = ref::linear_axis(sampler(edge), x[k], float(im.width), im.width - 1);
        ay[k] = ref::linear_axis(sampler(edge), y[k], float(im.height), im.height - 1);
        colSkip &= ax[k].exact;
        rowSkip &= ay[k].exact;
    }
    Quad out;
    for (int k = 0; k < 4; ++k) {
        auto tex = [&](int32_t c, int32_t r) { return c < 0 || r < 0 ? zero() : scaled(im, c, r); };
        auto row = [&](int32_t r) {
            const Pixel a = tex(ax[k].i0, r);
            return colSkip ? a : ref::lerp(a, tex(ax[k].i1, r), ax[k].w);
        };
        const Pixel top = row(ay[k].i0);
        out[k] = rowSkip ? top : ref::lerp(top, row(ay[k].i1), ay[k].w);
    }
    return out;
}

Pixel one_pixel(bool edge, const Run& run, float x, float y) {
    ref::Extent ext;
    ext.size[0] = float(run.im.image.width);
    ext.size[1] = float(run.im.image.height);
    ext.maxIndex[0] = run.im.image.width - 1;
    ext.maxIndex[1] = run.im.image.height - 1;
    const float c[3] = {x, y, 0.0f};
    const Image2& im = run.im.image;
    const Lanes l = ref::read_linear(sampler(edge), ref::Shape::Image2d, c, ext,
                                      [&](int32_t i, int32_t j, int32_t) { return at(im, i, j); });
    Pixel p;
    for (int k = 0; k < 4; ++k) p[k] = std::bit_cast<float>(l[k]);
    return p;
}

void general(bool edge, Run& run, const Entry& e) {
    run.r.path = "general";
    float idx[4];
    run.first_index(idx);
    for (uint64_t g = 0; g < run.groups; ++g) {
        float x[4], y[4];
        for (int k = 0; k < 4; ++k) {
            x[k] = e.st[0] * idx[k] + e.o[0];
            y[k] = e.st[1] * idx[k] + e.o[1];
        }
        bool allOut = !edge;
        if (!edge) {
            for (int k = 0; k < 4; ++k) {
                const ref::Axis a = ref::linear_axis(sampler(false), x[k], float(e.W), e.W - 1);
                const ref::Axis b = ref::linear_axis(sampler(false), y[k], float(e.H), e.H - 1);
                allOut &= (a.out0 && a.out1) || (b.out0 && b.out1);
            }
        }
        if (allOut) run.put(g, Quad{zero(), zero(), zero(), zero()}, SpanRole::Border);
        else run.put(g, gather4(edge, run.im.image, x, y), SpanRole::Gather);
        Run::advance(idx);
    }
}

// The four-lane read at the integer element indices of group g.
Result4 crossing(bool edge, const Run& run, const Entry& e, uint64_t g, bool fixedRow) {
    float x[4], y[4];
    for (int k = 0; k < 4; ++k) {
        const float i = run.int_index(g, k);
        x[k] = e.st[0] * i + e.o[0];
        y[k] = fixedRow ? e.o[1] : e.st[1] * i + e.o[1];
    }
    return ref::read4(Sampler::from_index(edge ? 18u : 17u), run.im.image, x, y);
}

void fixed_rows(bool edge, Run& run, const Entry& e) {
    run.r.path = "fixed rows";
    const Image2& im = run.im.image;
    const bool left = !(e.st[0] >= 0.0f);
    const float M = float(e.W - 1), size = run.im.size[0];
    float idx[4];
    run.first_index(idx);
    float y[4] = {e.o[1], e.o[1], e.o[1], e.o[1]};
    auto xs = [&](float x[4]) { for (int k = 0; k < 4; ++k) x[k] = e.st[0] * idx[k] + e.o[0]; };
    uint64_t g = 0;
    float x[4];
    auto every = [&](auto pred) { for (int k = 0; k < 4; ++k) if (!pred(x[k])) return false; return true; };
    auto wholly_left = [](float v) { return v <= -0.5f; };
    auto wholly_right = [&](float v) { return size <= v - 0.5f; };
    if (!edge) {
        for (; g < run.groups; ++g, Run::advance(idx)) {
            xs(x);
            if (!(left ? every(wholly_right) : every(wholly_left))) break;
            run.put(g, Quad{zero(), zero(), zero(), zero()}, SpanRole::Border);
        }
    }
    for (; g < run.groups; ++g, Run::advance(idx)) {
        xs(x);
        if (every([&](float v) { return v >= 0.5f && v - 0.5f <= M; })) break;
        run.put(g, ref::read4(Sampler::from_index(edge ? 18u : 17u), im, x, y), SpanRole::Walk);
    }
    for (; g < run.groups; ++g, Run::advance(idx)) {
        xs(x);
        if (!every([&](float v) { return left ? v >= 0.5f : v - 0.5f <= M; })) break;
        run.put(g, gather4(edge, im, x, y), SpanRole::Gather);
    }
    for (; g < run.groups; ++g, Run::advance(idx)) {
        xs(x);
        if (!edge && (left ? every(wholly_left) : every(wholly_right))) break;
        run.put(g, ref::read4(Sampler::from_index(edge ? 18u : 17u), im, x, y), SpanRole::Walk);
    }
    run.put_all(g, zero(), SpanRole::Border);
}

// Lane value of a whole-step interior on row r: one texel, or a pair blended on stored values
// and then scaled.
Pixel interior_texel(const Image2& im, int64_t c, int64_t r, bool pair, float wx) {
    if (!pair) return scaled(im, c, r);
    return ref::pair_texels(at(im, c, r), at(im, c + 1, r), wx);
}

void sloped(bool edge, Run& run, const Entry& e) {
    run.r.path = "sloped";
    const Image2& im = run.im.image;
    const int64_t dx = e.dint[0], dy = e.dint[1], ex = e.cm[0] ? 0 : 1, ey = e.cm[1] ? 0 : 1;
    const int64_t W = e.W, H = e.H;
    auto L = [&](uint64_t g, int k) { return int64_t{e.first[0]} + dx * (4 * int64_t(g) + k); };
    auto T = [&](uint64_t g, int k) { return int64_t{e.first[1]} + dy * (4 * int64_t(g) + k); };
    auto head = [&](uint64_t g) {
        const bool hx = dx >= 0 ? L(g, 0) < 0 : L(g, 0) + ex >= W;
        const bool hy = dy > 0 ? T(g, 0) < 0 : T(g, 0) + ey >= H;
        return hx || hy;
    };
    auto inner = [&](uint64_t g) {
        const bool ix = dx >= 0 ? L(g, 3) + ex < W : L(g, 3) >= 0;
        const bool iy = dy > 0 ? T(g, 3) + ey < H : T(g, 3) >= 0;
        return ix && iy;
    };
    auto tail = [&](uint64_t g) {
        const bool tx = dx >= 0 ? L(g, 0) < W : L(g, 0) + ex >= 0;
        const bool ty = dy > 0 ? T(g, 0) < H : T(g, 0) + ey >= 0;
        return tx || ty;
    };
    const Quad zeros{zero(), zero(), zero(), zero()};
    const bool runs = dx >= 0;
    uint64_t g = 0;
    if (!edge) {
        while (g < run.groups && (dy > 0 ? T(g, 3) + ey < 0 : T(g, 3) >= H)) run.put(g++, zeros, SpanRole::Border);
        while (g < run.groups && (dx >= 0 ? L(g, 3) + ex < 0 : L(g, 3) >= W)) run.put(g++, zeros, SpanRole::Border);
        if (runs) {
            while (g < run.groups && head(g)) run.put(g, crossing(edge, run, e, g, false), SpanRole::Crossing), ++g;
        } else if (g < run.groups && head(g)) {
            run.put(g, crossing(edge, run, e, g, false), SpanRole::Crossing), ++g;
        }
    } else {
        while (g < run.groups && head(g)) run.put(g, crossing(edge, run, e, g, false), SpanRole::Crossing), ++g;
    }
    while (g < run.groups && inner(g)) {
        Quad p;
        for (int k = 0; k < 4; ++k) {
            const Pixel t = interior_texel(im, L(g, k), T(g, k), ex != 0, e.w[0]);
            p[k] = ey ? ref::lerp(t, interior_texel(im, L(g, k), T(g, k) + 1, ex != 0, e.w[0]), e.w[1]) : t;
        }
        run.put(g++, p, SpanRole::Interior);
    }
    if (!edge) {
        if (runs) {
            while (g < run.groups && tail(g)) run.put(g, crossing(edge, run, e, g, false), SpanRole::Crossing), ++g;
        } else if (g < run.groups && tail(g)) {
            run.put(g, crossing(edge, run, e, g, false), SpanRole::Crossing), ++g;
        }
        run.put_all(g, zero(), SpanRole::Border);
    } else {
        for (; g < run.groups; ++g) run.put(g, crossing(edge, run, e, g, false), SpanRole::Crossing);
    }
}

void row_runs(bool edge, Run& run, const Entry& e) {
    run.r.path = "row run";
    const Image2& im = run.im.image;
    const int64_t d = e.dint[0], e1 = e.cm[0] ? 0 : 1, W = e.W;
    const uint64_t G = run.groups;
    auto X = [&](uint64_t g) { return int64_t{e.first[0]} + d * 4 * int64_t(g); };
    auto X3 = [&](uint64_t g) { return X(g) + 3 * d; };
    auto interior = [&](uint64_t g) { return d > 0 ? X3(g) + e1 < W : X3(g) >= 0; };
    auto edge_value = [&](uint64_t g) {
        if (!edge) return zero();
        return one_pixel(true, run, e.st[0] * run.int_index(g, 0) + e.o[0], e.o[1]);
    };
    uint64_t g = 0;
    if (d > 0) {
        if (G > 0 && X3(0) + e1 < 0) {
            const Pixel v = edge_value(0);
            while (g < G && X3(g) + e1 < 0) run.put(g++, Quad{v, v, v, v}, edge ? SpanRole::Edge : SpanRole::Border);
        }
        if (g < G && X(g) < 0) run.put(g, crossing(edge, run, e, g, true), SpanRole::Crossing), ++g;
    } else {
        if (G > 0 && X3(0) >= W) {
            const Pixel v = edge_value(0);
            while (g < G && X3(g) >= W) run.put(g++, Quad{v, v, v, v}, edge ? SpanRole::Edge : SpanRole::Border);
        }
        if (g < G && X(g) + e1 >= W) run.put(g, crossing(edge, run, e, g, true), SpanRole::Crossing), ++g;
    }
    if (g < G && interior(g)) {
        const int32_t maxY = e.H - 1;
        int32_t top = e.i0[1];
        bool two = !e.cm[1], topIn = true, bottomIn = true;
        if (edge) {
            if (top < 0) top = 0, two = false;
            else if (top >= maxY) top = maxY, two = false;
        } else {
            topIn = top >= 0 && top <= maxY;
            bottomIn = e.i1[1] >= 0 && e.i1[1] <= maxY;
        }
        const bool slide = e1 && (d == 1 || d == -1);
        const bool fadeOnly = !edge && two && !bottomIn;
        const uint64_t f = g;
        uint64_t end = f + 1;
        if (slide && !fadeOnly && d > 0) {
            while (end < G && X3(end) + 1 <= W) ++end;
        } else {
            while (end < G && interior(end)) ++end;
            if (slide && !fadeOnly && end < G && X3(end) == -1 && end - f >= 2 && (end - f) % 2 == 0) ++end;
        }
        // Lane k of group gg on row r.
        auto lane = [&](uint64_t gg, int k, int64_t r) {
            const int64_t c = X(gg) + d * k;
            if (!slide) return interior_texel(im, c, r, e1 != 0, e.w[0]);
            // Scaled first, then blended; the second texel past the row is the row's last
            // texel (clamp to edge) or the border.
            const Pixel l = c >= 0 ? scaled(im, c, r) : (edge ? scaled(im, c + 1, r) : zero());
            const Pixel rr = c + 1 < W ? scaled(im, c + 1, r) : (edge ? scaled(im, c, r) : zero());
            return ref::lerp(l, rr, e.w[0]);
        };
        for (; g < end; ++g) {
            Quad p;
            for (int k = 0; k < 4; ++k) {
                const Pixel t = topIn ? lane(g, k, top) : zero();
                if (!two) {
                    p[k] = t;
                } else if (bottomIn) {
                    p[k] = ref::lerp(t, lane(g, k, int64_t{top} + 1), e.w[1]);
                } else {
                    for (int c = 0; c < 4; ++c) p[k][c] = t[c] - e.w[1] * t[c];
                }
            }
            run.put(g, p, SpanRole::Interior);
        }
    }
    if (d > 0) {
        if (g < G && X(g) < W) run.put(g, crossing(edge, run, e, g, true), SpanRole::Crossing), ++g;
    } else {
        if (g < G && X(g) + e1 >= 0) run.put(g, crossing(edge, run, e, g, true), SpanRole::Crossing), ++g;
    }
    if (g < G) run.put_all(g, edge_value(g), edge ? SpanRole::Edge : SpanRole::Border);
}

void linear_member(bool edge, Run& run) {
    if (!edge) {
        const int32_t last = wrap(int64_t{run.q.start} + static_cast<int64_t>(static_cast<uint32_t>(run.q.count)) - 1);
        for (int a = 0; a < 2; ++a) {
            const float f = float(run.q.start) * run.q.step[a] + run.q.origin[a];
            const float l = float(last) * run.q.step[a] + run.q.origin[a];
            const float hi = f > l ? f : l, lo = f < l ? f : l;  // the second operand on NaN
            if (hi <= -0.5f || run.im.size[a] <= lo - 0.5f) {
                run.r.path = "wholly outside";
                run.put_all(0, zero(), SpanRole::Border);
                return;
            }
        }
    }
    const Entry e = entry(edge, run);
    if (!e.sel[1]) return general(edge, run, e);
    if (!e.sel[0]) {
        if (e.st[1] == 0.0f && e.i0[1] >= 0 && e.i1[1] <= e.H - 1) return fixed_rows(edge, run, e);
        return general(edge, run, e);
    }
    if (e.st[1] == 0.0f && e.dint[0] == 0) {
        run.r.path = "zero step";
        run.put_all(0, one_pixel(edge, run, e.o[0], e.o[1]), SpanRole::Edge);
        return;
    }
    if (!indices_fit(run, e)) return general(edge, run, e);
    if (e.st[1] != 0.0f) return sloped(edge, run, e);
    row_runs(edge, run, e);
}

}  // namespace

SpanResult span_planes(unsigned s, const SpanImage& image, const SpanRequest& req) {
    Run run(image, req);
    if (run.groups == 0) {
        run.r.path = "empty";
        return run.r;
    }
    if (s == 1 || s == 9) nearest_border(s, run);
    else if (s == 17) linear_member(false, run);
    else if (s == 18) linear_member(true, run);
    else {
        run.r.path = "walk";
        walk(s, run);
    }
    return run.r;
}

}  // namespace ref
