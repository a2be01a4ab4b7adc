/*
 * Computes the expected result of a span read in groups of four pixels, recording for each group
 * the role that produced it and for the whole span the path taken. span_read builds a Span, which
 * sizes its output up front, and picks the nearest, linear or plain sampling route from the
 * setting number. The linear route first derives shared entry values, then hands over to a
 * specialised path only when its range and rounding checks pass, otherwise to the general one.
 * Paths walk the groups in ascending order, because the index vector is carried from group to
 * group and the interior loops rely on earlier groups having passed the entry side.
 */
#include "span_plain_reference.h"

#include <bit>
#include <climits>
#include <cmath>

#include "lanes_reference.h"
#include "linear_reference.h"
#include "nearest_reference.h"

namespace ref {

namespace {


// Keeps the low 32 bits, so INT32_MAX + 1 becomes INT32_MIN. The sum is formed in 64 bits first,
// which avoids signed overflow in 32.
int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Nearest even; NaN and values without a 32-bit result give INT32_MIN.
int32_t round_i32(float v) {
    // Written as a negated range test so that NaN fails it too. The bounds are powers of two
    // because INT32_MAX has no exact float value, and the cast below would be undefined outside
    // them.
    if (!(v >= -2147483648.0f && v < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(std::nearbyint(v));
}

// State of one read. The image and request are held by reference, so both must outlive the object.
struct Span {
    unsigned s;
    const SpanImage& im;
    const SpanRequest& q;
    uint64_t groups;
    SpanResult out;

    // The count is rounded up to whole groups: 5 elements give 2 groups and 8 pixels, so up to
    // three pixels past the count are computed as well.
    Span(unsigned setting, const SpanImage& image, const SpanRequest& request)
        : s(setting), im(image), q(request), groups((request.count + 3) >> 2) {
        out.pixels.assign(4 * groups, Lanes{});
        out.roles.assign(groups, SpanRole::Zero);
    }

    void put(uint64_t g, SpanRole role, const Lanes p[4]) {
        out.roles[g] = role;
        for (int k = 0; k < 4; ++k) out.pixels[4 * g + k] = p[k];
    }
    void put_same(uint64_t g, SpanRole role, const Lanes& p) {
        const Lanes four[4] = {p, p, p, p};
        put(g, role, four);
    }
    void zeros(uint64_t g) { put_same(g, SpanRole::Zero, border_result()); }

    // Indices of group g: the carried vector (float(start + k), then 4.0 per group) ...
    void carried(uint64_t g, float idx[4]) {
        // Asking for an earlier group restarts from group 0; otherwise 4.0 is added once per
        // group. The repeated addition matters for large indices: with start 33554434, lane 0
        // begins as 33554432 and becomes 33554436 in group 1, while fresh() rounds 33554438 to
        // 33554440.
        if (g < carriedG) {
            carriedG = 0;
            for (int k = 0; k < 4; ++k) carriedI[k] = float(wrap(int64_t{q.start} + k));
        }
        for (; carriedG < g; ++carriedG) {
            for (float& v : carriedI) v = v + 4.0f;
        }
        for (int k = 0; k < 4; ++k) idx[k] = carriedI[k];
    }
    // The largest value makes the first call to carried() seed the vector.
    uint64_t carriedG = UINT64_MAX;
    float carriedI[4] = {};
    // ... or formed afresh from the integers.
    void fresh(uint64_t g, float idx[4]) const {
        // The integer index wraps to 32 bits before it is converted, and the carried vector is
        // left untouched.
        for (int k = 0; k < 4; ++k) idx[k] = float(wrap(int64_t{q.start} + int64_t(4 * g) + k));
    }

    Image2 image2() const { return {im.data, im.pitch, im.width, im.height}; }
    // The row and column are widened before multiplying, so offsets past 2^31 bytes stay intact.
    // There is no bounds check: callers must pass indices inside the image.
    Texel texel(int32_t x, int32_t y) const { return load_texel(im.data + int64_t{y} * im.pitch + int64_t{x} * 6); }
    Pixel scaled(int32_t x, int32_t y) const { return single_texel(texel(x, y)); }

    void four_lane(uint64_t g, const float x[4], const float y[4]) {
        const Result4 r = read4(Sampler::from_index(s), image2(), x, y);
        put(g, SpanRole::FourLane, r.pixel.data());
    }

    Extent extent() const {
        Extent e;
        e.size[0] = float(im.width);
        e.size[1] = float(im.height);
        e.maxIndex[0] = im.width - 1;
        e.maxIndex[1] = im.height - 1;
        return e;
    }
    // Evaluates a single coordinate pair through read_linear, with the mode taken from the
    // argument rather than from the setting. row_run uses this to ask for an edge value.
    Lanes one_pixel(bool border, float x, float y) const {
        const float c[3] = {x, y, 0};
        const Fetch fetch = [this](int32_t i, int32_t j, int32_t) { return texel(i, j); };
        const Sampler smp{border ? Mode::Border : Mode::Edge, false, true};
        return read_linear(smp, Shape::Image2d, c, extent(), fetch);
    }

    // The four-lane read's gather computation: each texel scaled first, outside texels zero;
    // a blend is skipped where every lane of the group has one index on that axis.
    void gather(uint64_t g, bool border, const float x[4], const float y[4], bool* anyOutside, int* whollyOut) {
        // Also reports how the group lies against the image, through pointers that may be null:
        // whether some neighbour is outside, and a mask of the lanes with both neighbours outside
        // on one axis.
        const Sampler smp{border ? Mode::Border : Mode::Edge, false, true};
        Axis ax[4], ay[4];
        bool colSkip = true, rowSkip = true, any = false;
        int wo = 0;
        for (int k = 0; k < 4; ++k) {
            ax[k] = linear_axis(smp, x[k], float(im.width), im.width - 1);
            ay[k] = linear_axis(smp, y[k], float(im.height), im.height - 1);
            // The skip is decided for the whole group. If three lanes sit on texel centres and one
            // does not, all four go through lerp.
            colSkip &= ax[k].exact;
            rowSkip &= ay[k].exact;
            any |= ax[k].out0 || ax[k].out1 || ay[k].out0 || ay[k].out1;
            if ((ax[k].out0 && ax[k].out1) || (ay[k].out0 && ay[k].out1)) wo |= 1 << k;
        }
        if (anyOutside) *anyOutside = any;
        if (whollyOut) *whollyOut = wo;
        Lanes p[4];
        for (int k = 0; k < 4; ++k) {
            // Only a negative index is treated as outside, so linear_axis has to mark neighbours
            // beyond the far end that way too.
            auto t = [&](int32_t i, int32_t j) { return (i < 0 || j < 0) ? zero_pixel() : scaled(i, j); };
            auto row = [&](int32_t j) {
                const Pixel a = t(ax[k].i0, j);
                return colSkip ? a : lerp(a, t(ax[k].i1, j), ax[k].w);
            };
            const Pixel top = row(ay[k].i0);
            p[k] = lanes_of(rowSkip ? top : lerp(top, row(ay[k].i1), ay[k].w));
        }
        put(g, SpanRole::Gather, p);
    }

    // ---- the sampling loop ----
    void sampling_loop(uint64_t g0) {
        // May start partway: nearest_border hands over at its current group, and carried() then
        // returns the same indices it has just given.
        for (uint64_t g = g0; g < groups; ++g) {
            float idx[4], x[4], y[4];
            carried(g, idx);
            for (int k = 0; k < 4; ++k) x[k] = q.x0 + q.dx * idx[k], y[k] = q.y0 + q.dy * idx[k];
            four_lane(g, x, y);
        }
    }

    // ---- nearest clamp to border ----
    void nearest_border() {
        const bool normalized = s & 8u;
        // The negated comparisons let a NaN step count as 0 in y or as 1 in x.
        const bool row = !(q.dy < 0.0f || q.dy > 0.0f) && !(q.dx < 1.0f || q.dx > 1.0f);
        bool guard = false;
        if (row) {
            const int32_t n = wrap(int64_t{static_cast<uint32_t>(q.count)} - 1);
            const float m = std::fabs(float(n));
            // Stepping whole columns is right only if adding an index to x0 never rounds up into
            // the next texel, so the fraction of x0 must stay below 1 by a margin that grows with
            // the count. For 48 elements the limit is 1 - 47 * 2^-23; x0 = -5.25 has fraction 0.75
            // and passes.
            const float limit = 1.0f + m * -0x1p-23f;
            const float frac = q.x0 - floor_exact(q.x0);
            guard = !(frac >= limit);
        }
        if (!row || !guard) {
            out.path = SpanPath::NearestGeneral;
            return sampling_loop(0);
        }
        // A NaN y0 fails this test as well and gives zeros throughout.
        if (!(q.y0 >= 0.0f && float(im.height) > q.y0)) {
            out.path = SpanPath::NearestBorder;
            for (uint64_t g = 0; g < groups; ++g) zeros(g);
            return;
        }
        // Example with width 32, x0 = -5.25 and 12 groups: group 0 ends at -2.25 and is zeros,
        // group 1 straddles column 0, groups 2 to 8 step through columns 2 to 29, group 9
        // straddles the right end, and the last two are zeros.
        out.path = SpanPath::NearestRowRun;
        const float W = float(im.width);
        uint64_t g = 0;
        float x[4], y[4] = {q.y0, q.y0, q.y0, q.y0};
        auto form = [&] {
            float idx[4];
            carried(g, idx);
            for (int k = 0; k < 4; ++k) x[k] = q.x0 + q.dx * idx[k];
        };
        // Returns a mask, not a count: bit k is set where lane k passes.
        auto count_if = [&](auto pred) {
            int m = 0;
            for (int k = 0; k < 4; ++k) m |= pred(x[k]) ? 1 << k : 0;
            return m;
        };
        auto nonneg = [&] { return count_if([](float v) { return v >= 0.0f; }); };
        auto below = [&] { return count_if([&](float v) { return (normalized ? W * v : v) < W; }); };
        form();
        // form() has to follow each increment of g, since the tests look at the x of the current
        // group.
        while (g < groups && nonneg() == 0) { zeros(g); ++g; form(); }
        if (g >= groups) return;
        int mask = 0xF;
        // One straddling group is enough, because with a step of 1 the group after it starts at or
        // right of 0.
        if (nonneg() != 0xF) {
            four_lane(g, x, y);
            ++g;
            if (g >= groups) return;
            form();
            mask = nonneg();
        }
        int inside = mask & below();
        if (inside == 0xF) {
            // The sampling loop finishes the span here, yet the recorded path stays the row run.
            if (normalized) return sampling_loop(g);
            // Both coordinates are non-negative by now, so truncation gives the texel index. From
            // here the column advances as an integer, while x is still formed for the test against
            // the right end.
            const int64_t tx = trunc_i32(x[0]), ty = trunc_i32(q.y0);
            int64_t col = tx;
            for (;;) {
                // The row's end bounds the stepped texels (else the general path finishes).
                if (col + 3 > im.width - 1) {
                    out.path = SpanPath::NearestRowRun;
                    return sampling_loop(g);
                }
                Lanes p[4];
                for (int k = 0; k < 4; ++k) p[k] = float_result(texel(static_cast<int32_t>(col + k), static_cast<int32_t>(ty)));
                put(g, SpanRole::RowRun, p);
                ++g;
                if (g >= groups) return;
                form();
                inside = below();
                col += 4;
                if (inside != 0xF) break;
            }
        }
        if (inside != 0) {
            four_lane(g, x, y);
            ++g;
        }
        for (; g < groups; ++g) zeros(g);
    }

    // ---- unnormalised linear ----
    bool border() const { return s == 17; }

    // Filled once by linear() and read by the paths it calls. The neighbour indices, floors and
    // weights belong to element index 0, not to start; col() and rowi() add the step times the
    // index.
    struct Entry {
        float ox, oy;
        int32_t dx, dy;
        int32_t i0x, i1x, i0y, i1y;
        float wx, wy, fx, fy;
        bool exactX, exactY;
    } e{};

    void linear() {
        const bool B = border();
        // Clamp to edge caps the origin at 2^30, while clamp to border keeps it as given.
        e.ox = B ? q.x0 : min_first(q.x0, 0x1p30f);
        e.oy = B ? q.y0 : min_first(q.y0, 0x1p30f);
        const int32_t last = wrap(int64_t{q.start} + int64_t{static_cast<uint32_t>(q.count)} - 1);
        const float L = float(last);
        if (B) {
            auto outside = [&](float o, float d, float n) {
                // Coordinates change linearly along the span, so its two ends bound all the
                // samples. With height 12, a lowest y of 12.5 has its first neighbour at row 12,
                // which is already outside.
                const float first = float(q.start) * d + o, lastS = L * d + o;
                const float hi = max_first(first, lastS), lo = min_first(first, lastS);
                return hi <= -0.5f || n <= lo - 0.5f;
            };
            if (outside(e.ox, q.dx, float(im.width)) || outside(e.oy, q.dy, float(im.height))) {
                out.path = SpanPath::Outside;
                for (uint64_t g = 0; g < groups; ++g) zeros(g);
                return;
            }
        }
        e.dx = round_i32(q.dx);
        e.dy = round_i32(q.dy);
        // A step counts as whole only if rounding leaves it unchanged: 0.7 rounds to 1 and fails,
        // and NaN never compares equal.
        const bool intX = float(e.dx) == q.dx, intY = float(e.dy) == q.dy;
        // Texel centres lie at halves. An x of 2.75 gives 2.25, hence neighbours 2 and 3 with
        // weight 0.25; an x of 2.5 gives exactly 2, and both neighbours are 2.
        const float tx = e.ox - 0.5f, ty = e.oy - 0.5f;
        e.fx = floor_exact(tx);
        e.fy = floor_exact(ty);
        bool passX = false, passY = false;
        if (intX || intY) {
            // With a whole step, one weight can serve every element, unless the fraction is so
            // near 1 that rounding at large indices could carry it into the next texel. The margin
            // scales with the last index.
            const float lim = 1.0f - std::fabs(L * 0x1p-23f);
            passX = intX && (tx - e.fx) < lim;
            passY = intY && (ty - e.fy) < lim;
        }
        if (!passY) return general();
        e.i0x = trunc_i32(e.fx);
        e.i1x = wrap(int64_t{e.i0x} + (e.fx != tx ? 1 : 0));
        e.i0y = trunc_i32(e.fy);
        e.i1y = wrap(int64_t{e.i0y} + (e.fy != ty ? 1 : 0));
        e.wx = tx - e.fx;
        e.wy = ty - e.fy;
        e.exactX = e.i0x == e.i1x;
        e.exactY = e.i0y == e.i1y;
        const bool zeroY = q.dy == 0.0f;
        if (!passX) {
            // fractional() reads both rows without clamping them, so both must be inside the
            // image.
            if (zeroY && e.i0y >= 0 && e.i1y <= im.height - 1) return fractional();
            return general();
        }
        // With both steps zero every element has the same coordinates, so one read fills all
        // groups.
        if (zeroY && e.dx == 0) {
            out.path = SpanPath::Single;
            const Lanes p = one_pixel(B, e.ox, e.oy);
            for (uint64_t g = 0; g < groups; ++g) put_same(g, SpanRole::OnePixel, p);
            return;
        }
        // Must come before row_run() and diagonal(), which later narrow their 64-bit columns and
        // rows to 32 bits.
        if (!fits(e.fx, e.i0x, e.i1x, e.dx) || !fits(e.fy, e.i0y, e.i1y, e.dy)) return general();
        if (zeroY) return row_run();
        diagonal();
    }

    // Every index of every element, up to three past count, a 32-bit value, and the element
    // indices themselves: else the general path.
    bool fits(float f, int32_t i0, int32_t i1, int32_t d) const {
        if (!(f >= -2147483648.0f && f < 2147483648.0f)) return false;
        // The last index includes the padding elements: start 0 and count 5 check indices 0 and 7.
        // Checking the two ends suffices because the position is linear in the index.
        const int64_t m1 = int64_t{q.start} + int64_t(4 * groups) - 1;
        if (groups > (uint64_t{1} << 31) || m1 > INT32_MAX) return false;
        for (int64_t m : {int64_t{q.start}, m1}) {
            for (int64_t i : {int64_t{i0}, int64_t{i1}}) {
                const int64_t v = i + int64_t{d} * m;
                if (v < INT32_MIN || v > INT32_MAX) return false;
            }
        }
        return true;
    }

    void general() {
        out.path = SpanPath::General;
        bool leading = true, seenInside = false;
        for (uint64_t g = 0; g < groups; ++g) {
            float idx[4], x[4], y[4];
            carried(g, idx);
            for (int k = 0; k < 4; ++k) x[k] = e.ox + q.dx * idx[k], y[k] = e.oy + q.dy * idx[k];
            bool any = false;
            int wo = 0;
            // The group is stored as a gather first; for clamp to border, zeros() may then
            // overwrite it.
            gather(g, border(), x, y, &any, &wo);
            if (!border()) continue;
            if (wo == 0xF && leading) { zeros(g); continue; }
            // The rest is cut to zeros only after some group had all its neighbours inside. A line
            // from (-3.3, -2.5) stepping (0.7, 0.9) over a 32 by 12 image gives one zero group,
            // four gathers, then zeros from group 5, whose first y is 15.5.
            if (wo == 0xF && seenInside) {
                for (; g < groups; ++g) zeros(g);
                return;
            }
            leading = false;
            if (!any) seenInside = true;
        }
    }

    // Blends at a new x weight for each lane, while the rows and their weight stay those of the
    // entry. Groups touching an end of the row go to the four-lane read before and after the
    // inline loop.
    void fractional() {
        out.path = SpanPath::Fractional;
        const bool B = border();
        const float W = float(im.width), Mf = float(im.width - 1);
        const bool desc = q.dx < 0.0f;
        uint64_t g = 0;
        float x[4];
        const float y[4] = {e.oy, e.oy, e.oy, e.oy};
        auto form = [&] {
            float idx[4];
            carried(g, idx);
            for (int k = 0; k < 4; ++k) x[k] = e.ox + q.dx * idx[k];
        };
        auto all = [&](auto pred) { return pred(x[0]) && pred(x[1]) && pred(x[2]) && pred(x[3]); };
        auto left = [](float v) { return v <= -0.5f; };
        auto right = [&](float v) { return W <= v - 0.5f; };
        // A lane needs the edge unless 0.5 <= x <= Mf + 0.5 (a NaN lane needs it).
        auto flagged = [&] { return !all([&](float v) { return v >= 0.5f && v - 0.5f <= Mf; }); };
        form();
        if (B) {
            // Only the side the span comes from is tested: the right one when x descends, the left
            // one otherwise.
            while (g < groups && (desc ? all(right) : all(left))) { zeros(g); ++g; form(); }
        }
        while (g < groups && flagged()) {
            four_lane(g, x, y);
            ++g;
            form();
        }
        if (g < groups) {
            do {
                Lanes p[4];
                for (int k = 0; k < 4; ++k) {
                    const float t = x[k] + -0.5f, f = floor_exact(t);
                    // No bounds check is needed, since unflagged lanes keep both neighbours
                    // inside. With width 32, x = 31.5 gives column 31 twice, and x = 31.4 gives
                    // columns 30 and 31. Unlike gather(), the x blend runs even when the two
                    // columns are equal.
                    const int32_t i0 = trunc_i32(f), i1 = f != t ? i0 + 1 : i0;
                    const float w = t - f;
                    auto row = [&](int32_t j) { return lerp(scaled(i0, j), scaled(i1, j), w); };
                    const Pixel top = row(e.i0y);
                    p[k] = lanes_of(e.exactY ? top : lerp(top, row(e.i1y), e.wy));
                }
                put(g, SpanRole::Gather, p);
                ++g;
                form();
            } while (g < groups && !flagged());
        }
        for (; g < groups; ++g, form()) {
            // Once a clamp-to-border group lies wholly beyond the ends, the constant direction of
            // x keeps the later ones outside, so the rest is zeros.
            if (B && all([&](float v) { return left(v) || right(v); })) {
                for (; g < groups; ++g) zeros(g);
                return;
            }
            four_lane(g, x, y);
        }
    }

    // Columns and rows of element n of a whole-texel path.
    int64_t col(uint64_t n) const { return int64_t{e.i0x} + int64_t{e.dx} * (int64_t{q.start} + int64_t(n)); }
    int64_t rowi(uint64_t n) const { return int64_t{e.i0y} + int64_t{e.dy} * (int64_t{q.start} + int64_t(n)); }

    // Builds its coordinates from fresh indices, so it can be called for any group without
    // disturbing the carried vector. Along a row, y is the origin itself.
    void four_lane_fresh(uint64_t g, bool alongRow) {
        float idx[4], x[4], y[4];
        fresh(g, idx);
        for (int k = 0; k < 4; ++k) x[k] = e.ox + q.dx * idx[k], y[k] = alongRow ? e.oy : e.oy + q.dy * idx[k];
        four_lane(g, x, y);
    }

    // Row value of a whole-texel interior element at column a of row j.
    Pixel row_value(int64_t a, int64_t j, bool scaledFirst) const {
        // The narrowing relies on fits() having accepted the span, and the caller must make sure
        // that column a, and a + 1 when blending, are inside.
        const int32_t i = static_cast<int32_t>(a), r = static_cast<int32_t>(j);
        if (e.exactX) return scaled(i, r);
        // Scaling before or after the blend can round differently, so the order is chosen by the
        // caller.
        if (scaledFirst) return lerp(scaled(i, r), scaled(i + 1, r), e.wx);
        return pair_texels(texel(i, r), texel(i + 1, r), e.wx);
    }

    // Expects a non-zero whole x step. For width 32, step 1 and x0 = -3.25, lane 0 starts at
    // column -4 with its neighbour at -3: group 0 straddles the left end, groups 1 to 7 are
    // interior, and group 8 needs column 32 and straddles the right end.
    void row_run() {
        out.path = SpanPath::RowRun;
        const bool B = border();
        const int64_t W = im.width, e1 = e.exactX ? 0 : 1, d = e.dx;
        auto L = [&](uint64_t g, int k) { return col(4 * g + k); };
        uint64_t g = 0;
        auto edge_value = [&](uint64_t g0) {
            float idx[4];
            fresh(g0, idx);
            return one_pixel(false, e.ox + q.dx * idx[0], e.oy);
        };
        auto edge_run = [&](uint64_t g0, uint64_t g1) {
            if (g0 >= g1) return;
            // One value serves the whole run, because every element in it lies beyond the same end
            // of the row.
            const Lanes v = B ? border_result() : edge_value(g0);
            for (uint64_t h = g0; h < g1; ++h) put_same(h, B ? SpanRole::Zero : SpanRole::OnePixel, v);
        };
        const uint64_t g0 = g;
        // Lane 3 is the first to reach the image, so testing it alone shows whether the whole
        // group is still outside.
        if (d > 0) while (g < groups && L(g, 3) + e1 < 0) ++g;
        else while (g < groups && L(g, 3) >= W) ++g;
        edge_run(g0, g);
        // At most one group is mixed here: lane 3 has reached the image, and a step of at least
        // one column puts the next group wholly past the entry side.
        if (g < groups && (d > 0 ? L(g, 0) < 0 : L(g, 0) + e1 >= W)) four_lane_fresh(g++, true);
        // Rows: clamp to edge clamps them and reads one when they coincide; clamp to border
        // reads zeros for a row outside.
        const int32_t M = im.height - 1;
        // With height 12, rows -1 and 0 both clamp to 0, and rows 11 and 12 both to 11, so no
        // blend is needed. Clamp to border keeps the two rows and blends zeros in for the missing
        // one.
        int32_t j0 = e.i0y, j1 = e.i1y;
        bool two = !e.exactY, in0 = true, in1 = true;
        if (B) {
            in0 = j0 >= 0 && j0 <= M;
            in1 = j1 >= 0 && j1 <= M;
        } else if (e.i0y < 0 || e.i0y >= M) {
            j0 = e.i0y < 0 ? 0 : M;
            two = false;
        }
        const bool scaledFirst = d == 1 || d == -1;
        // Only the exit side is tested; the groups before have already cleared the entry side.
        while (g < groups && (d > 0 ? L(g, 3) + e1 < W : L(g, 3) >= 0)) {
            Lanes p[4];
            for (int k = 0; k < 4; ++k) {
                const int64_t a = L(g, k);
                const Pixel top = in0 ? row_value(a, j0, scaledFirst) : zero_pixel();
                Pixel v = top;
                if (two) v = lerp(top, in1 ? row_value(a, j1, scaledFirst) : zero_pixel(), e.wy);
                p[k] = lanes_of(v);
            }
            put(g, SpanRole::Interior, p);
            ++g;
        }
        if (g < groups && (d > 0 ? L(g, 0) < W : L(g, 0) + e1 >= 0)) four_lane_fresh(g++, true);
        edge_run(g, groups);
    }

    // Handles whole steps with a non-zero y step. Rows and columns move in one direction only, so
    // testing lane 0 against the entry sides and lane 3 against the exit sides covers the whole
    // group.
    void diagonal() {
        out.path = SpanPath::Diagonal;
        const bool B = border();
        const int64_t W = im.width, H = im.height, ex = e.exactX ? 0 : 1, ey = e.exactY ? 0 : 1;
        const bool nx = e.dx < 0, ny = e.dy < 0;
        struct Ln { int64_t a, b, r, s; };
        auto ln = [&](uint64_t g, int k) {
            const int64_t a = col(4 * g + k), r = rowi(4 * g + k);
            return Ln{a, a + ex, r, r + ey};
        };
        auto entry_ok = [&](const Ln& l) { return (nx ? l.b < W : l.a >= 0) && (ny ? l.s < H : l.r >= 0); };
        auto exit_ok = [&](const Ln& l) { return (nx ? l.a >= 0 : l.b < W) && (ny ? l.r >= 0 : l.s < H); };
        // Both axes must have left the image. A span that has passed only the bottom row keeps
        // using the four-lane read.
        auto gone = [&](const Ln& l) { return (nx ? l.b < 0 : l.a >= W) && (ny ? l.s < 0 : l.r >= H); };
        uint64_t g = 0;
        if (B) {
            while (g < groups && (ny ? ln(g, 3).r >= H : ln(g, 3).s < 0)) zeros(g++);
            while (g < groups && (nx ? ln(g, 3).a >= W : ln(g, 3).b < 0)) zeros(g++);
        }
        // When x descends, the loops above end with lane 3 past the entry side on both axes, so
        // one mixed group suffices. With dx 0, a column left of the image never enters, which is
        // why the other branch loops.
        if (B && nx) {
            if (g < groups && !entry_ok(ln(g, 0))) four_lane_fresh(g++, false);
        } else {
            while (g < groups && !entry_ok(ln(g, 0))) four_lane_fresh(g++, false);
        }
        while (g < groups && exit_ok(ln(g, 3))) {
            Lanes p[4];
            for (int k = 0; k < 4; ++k) {
                const Ln l = ln(g, k);
                const Pixel top = row_value(l.a, l.r, false);
                // The row below is read only when y is off a centre, and exit_ok has then checked
                // that it exists.
                p[k] = lanes_of(e.exactY ? top : lerp(top, row_value(l.a, l.r + 1, false), e.wy));
            }
            put(g, SpanRole::Interior, p);
            ++g;
        }
        if (B) {
            if (nx) {
                if (g < groups && !gone(ln(g, 0))) four_lane_fresh(g++, false);
            } else {
                while (g < groups && !gone(ln(g, 0))) four_lane_fresh(g++, false);
            }
            while (g < groups) zeros(g++);
        } else {
            while (g < groups) four_lane_fresh(g++, false);
        }
    }
};

}  // namespace

const char* span_role_name(SpanRole r) {
    switch (r) {
        case SpanRole::FourLane: return "four-lane read";
        case SpanRole::OnePixel: return "one-pixel read";
        case SpanRole::Zero: return "zeros";
        case SpanRole::Gather: return "inline gather";
        case SpanRole::RowRun: return "row run";
        case SpanRole::Interior: return "interior";
    }
    return "?";
}

// The far-row test compares paths through these strings, so each has to stay distinct.
const char* span_path_name(SpanPath p) {
    switch (p) {
        case SpanPath::SamplingLoop: return "sampling loop";
        case SpanPath::NearestGeneral: return "nearest general";
        case SpanPath::NearestBorder: return "nearest border";
        case SpanPath::NearestRowRun: return "nearest row run";
        case SpanPath::Outside: return "whole span outside";
        case SpanPath::General: return "general";
        case SpanPath::Fractional: return "fractional";
        case SpanPath::RowRun: return "row run";
        case SpanPath::Diagonal: return "diagonal";
        case SpanPath::Single: return "single sample";
    }
    return "?";
}

SpanResult span_read(unsigned s, const SpanImage& image, const SpanRequest& request) {
    Span sp(s, image, request);
    // A count of zero returns empty vectors and leaves the path at its initial value.
    if (sp.groups == 0) return sp.out;
    if (s == 1 || s == 9) sp.nearest_border();
    else if (s == 17 || s == 18) sp.linear();
    else sp.sampling_loop(0);
    return sp.out;
}

}  // namespace ref
