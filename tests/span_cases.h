// What the span read tests of both layouts share: the members of the span block, how a slot of
// either layout is looked up and called, the output arrays between a canary and a guard page, how
// calls run in this process or one after another in a forked child, how a call is checked against
// the span references, and the hand model the value tests work their expected elements out with.
#ifndef U16_TESTS_SPAN_CASES_H
#define U16_TESTS_SPAN_CASES_H

#include <gtest/gtest.h>
#include <immintrin.h>
#include <unorm16_rgbx/unorm16_rgbx.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "lanes_cases.h"
#include "named_cases.h"
#include "span_planes_reference.h"

namespace u16test::span {

using unorm16_rgbx::ImageDescriptor;

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

// The span block is a full sampler block; these are its members.
inline constexpr const auto& kSamplers = kFullBlockSamplers;

// ---------------------------------------------------------------------------------------------
// Slots and calls.

// Whole pixels: plain block 513, one array of four floats an element. Channel planes: transposed
// block 2563, four arrays (R, G, B, A) of one float an element.
enum class Layout { Plain, Planes };
inline const char* layout_name(Layout l) { return l == Layout::Plain ? "whole pixels" : "planes"; }

inline unorm16_rgbx::ReadSpanPlainFn plain_fn(const Copy& c, unsigned s) {
    return reinterpret_cast<unorm16_rgbx::ReadSpanPlainFn>(c.plain[unorm16_rgbx::plain_slots::kReadSpan_2d + s]);
}
inline unorm16_rgbx::ReadSpanTransposedFn planes_fn(const Copy& c, unsigned s) {
    return reinterpret_cast<unorm16_rgbx::ReadSpanTransposedFn>(
        c.transposed[unorm16_rgbx::transposed_slots::kReadSpan_2d + s]);
}

// The bit of setting s in a set of settings.
constexpr uint32_t bit(unsigned s) { return 1u << s; }
// The settings whose span members hand every group to the four-lane core of their setting.
inline constexpr uint32_t kWalking = bit(0) | bit(2) | bit(8) | bit(10) | bit(11) | bit(12) | bit(16) | bit(24) |
                                     bit(25) | bit(26) | bit(27) | bit(28);

// A request as the caller passes it: lanes 2 and 3 of origin and step hold whatever it leaves
// there, and must decide nothing.
struct Request {
    float origin[4] = {0, 0, 0, 0};
    float step[4] = {0, 0, 0, 0};
    int32_t start = 0;
    uint64_t count = 0;
    ref::SpanRequest model() const { return {origin[0], origin[1], step[0], step[1], start, count}; }
    uint64_t groups() const { return (count + 3) / 4; }
};

// r with (o2, o3) in lanes 2 and 3 of the origin and (s2, s3) in those of the step.
inline Request request(const ref::SpanRequest& r, float o2, float o3, float s2, float s3) {
    Request q;
    q.origin[0] = r.x0, q.origin[1] = r.y0, q.origin[2] = o2, q.origin[3] = o3;
    q.step[0] = r.dx, q.step[1] = r.dy, q.step[2] = s2, q.step[3] = s3;
    q.start = r.start;
    q.count = r.count;
    return q;
}
// r with lanes 2 and 3 taken from a junk profile; each profile picks other values.
inline Request with_junk(const ref::SpanRequest& r, int junk) {
    const float j2 = junk % 2 ? kNaN : 3.0e38f, j3 = junk % 3 ? -kInf : -7.0f;
    return request(r, j2, j3, j3, j2);
}

// A request written in texel units, as setting s takes it on a w x h image: a normalised setting
// (bit 3) takes origin and step divided by the extents. Lanes 2 and 3 stay as they are.
inline ref::SpanRequest for_setting(unsigned s, ref::SpanRequest r, int32_t w, int32_t h) {
    if (s & 8u) r.x0 /= float(w), r.y0 /= float(h), r.dx /= float(w), r.dy /= float(h);
    return r;
}
inline Request for_setting(unsigned s, Request q, int32_t w, int32_t h) {
    if (s & 8u) q.origin[0] /= float(w), q.origin[1] /= float(h), q.step[0] /= float(w), q.step[1] /= float(h);
    return q;
}

// One call of a span slot: which slot, on which image, with which request, and what the model
// gives for it where a check against the model follows (the value tests work their elements out
// themselves and leave it empty).
struct SpanCall {
    SpanCall(Layout l, const Copy& c, unsigned setting, const ImageDescriptor* desc, const Request& request,
             std::string about = {}, ref::SpanResult model = {})
        : layout(l), copy(&c), s(setting), d(desc), q(request), what(std::move(about)), want(std::move(model)) {}
    Layout layout;
    const Copy* copy;
    unsigned s;
    const ImageDescriptor* d;
    Request q;
    std::string what;  // more about the call for a failure message; may be empty
    ref::SpanResult want;
};

// A request as failure messages show it.
inline std::string describe(const ref::SpanRequest& r) {
    char b[200];
    std::snprintf(b, sizeof b, "origin (%.9g, %.9g) step (%.9g, %.9g) start %d count %llu", r.x0, r.y0, r.dx, r.dy,
                  r.start, static_cast<unsigned long long>(r.count));
    return b;
}
inline std::string describe(const Request& q) { return describe(q.model()); }

// A call as failure messages name it.
inline std::string label(const SpanCall& k) {
    return std::string(k.copy->isa) + " setting " + std::to_string(k.s) + " " + layout_name(k.layout) +
           (k.what.empty() ? "" : " " + k.what) + " " + describe(k.q);
}

// The call itself: the plain member writes out[0], the planes member out[0] to out[3].
inline int call(const SpanCall& k, float* const out[4]) {
    const Request& q = k.q;
    const __m128 origin = _mm_loadu_ps(q.origin), step = _mm_loadu_ps(q.step);
    if (k.layout == Layout::Plain) return plain_fn(*k.copy, k.s)(k.d, origin, step, q.start, q.count, out[0]);
    return planes_fn(*k.copy, k.s)(k.d, origin, step, q.start, q.count, out[0], out[1], out[2], out[3]);
}

// ---------------------------------------------------------------------------------------------
// Output arrays.

// One output array of `bytes` (a multiple of 16): the byte after its last is on a guard page, so a
// store past it faults, and the 64 bytes before its first hold a canary that must survive. The
// array itself starts out as the canary too, so an element left unwritten shows. The memory is
// shared, so what a forked child stores there the parent reads.
class Watched {
public:
    explicit Watched(std::size_t bytes) : buf_(bytes + kWatch, 16) {
        for (std::size_t i = 0; i < bytes + kWatch; i += 4) std::memcpy(buf_.data() + i, &kCanary, 4);
    }
    float* data() { return reinterpret_cast<float*>(buf_.data() + kWatch); }
    bool intact() {
        for (std::size_t i = 0; i < kWatch; i += 4)
            if (std::memcmp(buf_.data() + i, &kCanary, 4) != 0) return false;
        return true;
    }

private:
    static constexpr std::size_t kWatch = 64;
    static constexpr uint32_t kCanary = 0x7FBADBADu;  // a NaN pattern
    GuardedBuffer buf_;
};

// The output of one call with `groups` groups: one watched array of 64 bytes a group (plain) or
// four of 16 bytes a group (planes).
class Output {
public:
    Output(Layout l, uint64_t groups) : layout_(l) {
        const int arrays = l == Layout::Plain ? 1 : 4;
        for (int a = 0; a < arrays; ++a) {
            watched_[a] = std::make_unique<Watched>((l == Layout::Plain ? 64 : 16) * groups);
            arrays_[a] = watched_[a]->data();
        }
        elements_ = 4 * groups;
    }
    float* const* arrays() const { return arrays_; }
    bool intact() const {
        for (const auto& w : watched_)
            if (w && !w->intact()) return false;
        return true;
    }
    // Element n as (R, G, B, A).
    ref::Lanes element(uint64_t n) const {
        ref::Lanes e;
        if (layout_ == Layout::Plain) std::memcpy(e.data(), arrays_[0] + 4 * n, 16);
        else
            for (int c = 0; c < 4; ++c) std::memcpy(&e[c], arrays_[c] + n, 4);
        return e;
    }
    std::vector<ref::Lanes> elements() const {
        std::vector<ref::Lanes> v(elements_);
        for (uint64_t n = 0; n < elements_; ++n) v[n] = element(n);
        return v;
    }

private:
    Layout layout_;
    uint64_t elements_ = 0;
    std::unique_ptr<Watched> watched_[4];
    float* arrays_[4] = {nullptr, nullptr, nullptr, nullptr};
};

// What one call left: its result, whether every canary survived, and every element of the groups
// it had to write.
struct Outcome {
    int result = -1;
    bool intact = false;
    std::vector<ref::Lanes> elements;  // four a group
};

// The call in this process.
inline Outcome run(const SpanCall& k) {
    Output out(k.layout, k.q.groups());
    Outcome o;
    o.result = call(k, out.arrays());
    o.intact = out.intact();
    o.elements = out.elements();
    return o;
}

// The calls one after another in one forked child, where a stray access faults without taking the
// test with it; the outputs are set up in the parent, in shared memory.
struct ChildRuns {
    bool clean = false;
    std::string why;           // how the child ended and in which call, when not clean
    std::vector<Outcome> out;  // one a call, when clean
};
inline ChildRuns run_in_child(const std::vector<SpanCall>& calls) {
    std::vector<std::unique_ptr<Output>> outs;
    for (const SpanCall& k : calls) outs.push_back(std::make_unique<Output>(k.layout, k.q.groups()));
    GuardedBuffer shared(sizeof(int) * calls.size());
    int* results = shared.as<int>();
    const ChildCalls child =
        in_child_each(calls.size(), [&](std::size_t i) { results[i] = call(calls[i], outs[i]->arrays()); });
    ChildRuns r;
    r.clean = child.clean();
    if (!r.clean) {
        r.why = child.describe([&](std::size_t i) { return label(calls[i]); });
        return r;
    }
    for (std::size_t i = 0; i < calls.size(); ++i) r.out.push_back({results[i], outs[i]->intact(), outs[i]->elements()});
    return r;
}

// ---------------------------------------------------------------------------------------------
// Comparing and showing.

// An element's four floats as bits.
inline std::string hex(const ref::Lanes& e) {
    char b[40];
    std::snprintf(b, sizeof b, "%08x %08x %08x %08x", e[0], e[1], e[2], e[3]);
    return b;
}

struct Mismatches {
    int count = 0;      // differing elements
    std::string shown;  // the first four of them; empty when every element matches
};
// Elements compared bit for bit; note(n), if given, says more about element n (its role, say).
inline Mismatches mismatches(const std::vector<ref::Lanes>& want, const std::vector<ref::Lanes>& got,
                             const std::function<std::string(uint64_t)>& note = {}) {
    Mismatches m;
    for (std::size_t n = 0; n < want.size() && n < got.size(); ++n) {
        if (got[n] == want[n] || ++m.count > 4) continue;
        m.shown += "element " + std::to_string(n) + (note ? " (" + note(n) + ")" : std::string()) + ": want " +
                   hex(want[n]) + " got " + hex(got[n]) + "; ";
    }
    if (want.size() != got.size()) {
        m.count += static_cast<int>(std::max(want.size(), got.size()) - std::min(want.size(), got.size()));
        m.shown += "want " + std::to_string(want.size()) + " elements, got " + std::to_string(got.size());
    }
    return m;
}

// Expects of what a call left result 0, the canaries kept and every element of the groups written
// equal bit for bit to want; `at` names the call. Returns the number of differing elements.
inline int expect_elements(const Outcome& got, const std::vector<ref::Lanes>& want, const std::string& at,
                           const std::function<std::string(uint64_t)>& note = {}) {
    EXPECT_EQ(got.result, 0) << at;
    EXPECT_TRUE(got.intact) << at << ": a byte before the output written";
    const Mismatches m = mismatches(want, got.elements, note);
    EXPECT_EQ(m.shown, "") << at;
    return m.count;
}
// The same against the model's result that the call carries, each difference shown with its
// group's role and the path.
inline int expect_model(const Outcome& got, const SpanCall& k) {
    return expect_elements(got, k.want.pixels, label(k), [&](uint64_t n) {
        return std::string("group role ") + ref::span_role_name(k.want.roles[n / 4]) + ", path " +
               ref::span_path_name(k.want.path);
    });
}
// Every call in one child, each against its model's result. Returns the number of differing
// elements, -1 when the child did not end cleanly (or no call was planned).
inline int expect_in_child(const std::vector<SpanCall>& calls) {
    EXPECT_FALSE(calls.empty()) << "no call planned";
    if (calls.empty()) return -1;
    const ChildRuns r = run_in_child(calls);
    EXPECT_TRUE(r.clean) << r.why;
    if (!r.clean) return -1;
    int differing = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) differing += expect_model(r.out[i], calls[i]);
    return differing;
}

inline ref::SpanImage span_image(const Image& im) {
    return {im.data(), im.row_pitch(), im.shape().width, im.shape().height};
}

// The reference of a layout.
inline ref::SpanResult reference(Layout l, unsigned s, const ref::SpanImage& im, const ref::SpanRequest& r) {
    return l == Layout::Plain ? ref::span_read(s, im, r) : ref::span_planes(s, im, r);
}

// The roles of a result as the path tables write them, a letter a group: F four-lane read, P
// one-pixel read (replicated; the planes path table writes onePixel 'O'), Z zeros without a read,
// G gather arithmetic inline, R nearest row run, I whole-step interior.
inline std::string role_letters(const ref::SpanResult& r, char onePixel = 'P') {
    std::string s;
    for (ref::SpanRole role : r.roles) {
        switch (role) {
            case ref::SpanRole::FourLane: s += 'F'; break;
            case ref::SpanRole::OnePixel: s += onePixel; break;
            case ref::SpanRole::Zero: s += 'Z'; break;
            case ref::SpanRole::Gather: s += 'G'; break;
            case ref::SpanRole::RowRun: s += 'R'; break;
            case ref::SpanRole::Interior: s += 'I'; break;
            default: s += '?';
        }
    }
    return s;
}

enum class Where { InProcess, InChild };

// Calls the slot and checks the call against the layout's reference: result 0, the canaries kept,
// every element of the groups written equal bit for bit. Returns the number of differing
// elements, -1 when the child did not end cleanly.
inline int expect_reference(Layout l, Where where, const Copy& c, unsigned s, const ImageDescriptor* d,
                            const ref::SpanImage& im, const Request& q, const std::string& what = {}) {
    const SpanCall k{l, c, s, d, q, what, reference(l, s, im, q.model())};
    if (where == Where::InChild) return expect_in_child({k});
    return expect_model(run(k), k);
}

// ---------------------------------------------------------------------------------------------
// The hand model of the value tests: the reads' arithmetic as small formulas, every operation
// rounded to float on its own, written apart from the span references so the two can disagree.

using Px = std::array<float, 4>;  // R, G, B, A

// The read scale: 1/65535 rounded to float.
inline constexpr float kScale = std::bit_cast<float>(0x37800080u);
static_assert(kScale == 1.0f / 65535.0f);

inline float add(float a, float b) {
    volatile float r = a + b;
    return r;
}
inline float mul(float a, float b) {
    volatile float r = a * b;
    return r;
}
inline float sub(float a, float b) {
    volatile float r = a - b;
    return r;
}
// a + w (b - a), channel by channel.
inline Px lerp(const Px& a, const Px& b, float w) {
    Px r;
    for (int c = 0; c < 4; ++c) r[c] = add(a[c], mul(w, sub(b[c], a[c])));
    return r;
}
// A whole float as an int32; NaN and values out of range give INT_MIN.
inline int32_t to_index(float f) {
    return (f >= -2147483648.0f && f < 2147483648.0f) ? static_cast<int32_t>(f) : INT_MIN;
}
// The index of element n as the frame forms it: start + n as a 32-bit sum, then a float.
inline float element_index(int32_t start, uint64_t n) {
    return static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(start) + static_cast<uint32_t>(n)));
}
// The index of element n as the frame carries it from group to group: float(start + n % 4), then
// 4.0 added once a group, each sum rounded (so it stops growing at 2^26).
inline float carried_index(int32_t start, uint64_t n) {
    float i = element_index(start, n % 4);
    for (uint64_t g = 0; g < n / 4; ++g) i = add(i, 4.0f);
    return i;
}

// An element as the output holds it, and back.
inline ref::Lanes as_lanes(const Px& p) {
    return {std::bit_cast<uint32_t>(p[0]), std::bit_cast<uint32_t>(p[1]), std::bit_cast<uint32_t>(p[2]),
            std::bit_cast<uint32_t>(p[3])};
}
inline Px as_px(const ref::Lanes& e) {
    return {std::bit_cast<float>(e[0]), std::bit_cast<float>(e[1]), std::bit_cast<float>(e[2]),
            std::bit_cast<float>(e[3])};
}

using Stored = std::array<uint16_t, 3>;  // r, g, b as the texel holds them

// A texel's stored values scaled; alpha 1.0.
inline Px scaled(const Stored& s) { return {mul(s[0], kScale), mul(s[1], kScale), mul(s[2], kScale), 1.0f}; }
// Two texels blended on the stored values, then scaled; alpha 1.0.
inline Px raw_blend(const Stored& l, const Stored& r, float w) {
    Px p;
    for (int c = 0; c < 3; ++c) p[c] = mul(add(l[c], mul(w, sub(r[c], l[c]))), kScale);
    p[3] = 1.0f;
    return p;
}

// One axis of the linear coordinate stage.
struct Axis {
    int32_t i0, i1;
    float w;
};
// Clamp to edge: c in [0, N] (NaN takes N), both indices inside.
inline Axis edge_axis(float u, int32_t n) {
    float c = u < static_cast<float>(n) ? u : static_cast<float>(n);
    c = c > 0.0f ? c : 0.0f;
    const float t = add(c, -0.5f), f = std::floor(t);
    const int32_t i = to_index(f);
    int32_t i1 = i + (f != t ? 1 : 0);
    if (i1 > n - 1) i1 = n - 1;
    return {i < 0 ? 0 : i, i1, sub(t, f)};
}
// Clamp to border: unclamped, an index outside marks its texel as (0, 0, 0, 0).
inline Axis border_axis(float u) {
    const float t = add(u, -0.5f), f = std::floor(t);
    const int32_t i = to_index(f);
    return {i, i == INT_MIN ? INT_MIN : i + (f != t || std::isnan(t) ? 1 : 0), sub(t, f)};
}

// An image as the model sees it: its extent and what every texel inside it stores.
struct HandImage {
    int32_t width = 1, height = 1;
    std::function<Stored(int64_t x, int64_t y)> stored;

    int32_t w() const { return width; }
    int32_t h() const { return height; }
    bool inside(int64_t x, int64_t y) const { return x >= 0 && x < width && y >= 0 && y < height; }
    // A texel scaled, alpha 1.0; outside the image (0, 0, 0, 0).
    Px scaled(int64_t x, int64_t y) const { return inside(x, y) ? span::scaled(stored(x, y)) : Px{0, 0, 0, 0}; }
    // Texels x and x + 1 of row y blended on the stored values, then scaled; alpha 1.0.
    Px raw_pair(int64_t x, int64_t y, float w) const { return raw_blend(stored(x, y), stored(x + 1, y), w); }
};

// The texels of an image in memory.
inline HandImage hand_image(const Image& im) {
    return {im.shape().width, im.shape().height, [&im](int64_t x, int64_t y) {
                const uint8_t* p = im.data() + im.offset(static_cast<int32_t>(x), static_cast<int32_t>(y));
                return Stored{get16(p), get16(p + 2), get16(p + 4)};
            }};
}

// The four-lane read's gather value: every texel scaled, then x, then y.
inline Px gather(const HandImage& m, bool border, float x, float y) {
    const Axis ax = border ? border_axis(x) : edge_axis(x, m.w());
    const Axis ay = border ? border_axis(y) : edge_axis(y, m.h());
    const Px top = lerp(m.scaled(ax.i0, ay.i0), m.scaled(ax.i1, ay.i0), ax.w);
    const Px bottom = lerp(m.scaled(ax.i0, ay.i1), m.scaled(ax.i1, ay.i1), ax.w);
    return lerp(top, bottom, ay.w);
}
// The one-pixel clamp-to-edge read: exact axes skip their blends, a pair blends stored values.
inline Px one_pixel(const HandImage& m, float x, float y) {
    const Axis ax = edge_axis(x, m.w()), ay = edge_axis(y, m.h());
    auto row = [&](int32_t j) { return ax.i0 == ax.i1 ? m.scaled(ax.i0, j) : m.raw_pair(ax.i0, j, ax.w); };
    return ay.i0 == ay.i1 ? row(ay.i0) : lerp(row(ay.i0), row(ay.i0 + 1), ay.w);
}
// Nearest clamp to border at unnormalised (u, v): outside when u < 0 or N <= u (NaN too), else
// the texel at trunc.
inline Px nearest(const HandImage& m, float u, float v) {
    if (!(u >= 0 && u < m.w() && v >= 0 && v < m.h())) return {0, 0, 0, 0};
    return m.scaled(static_cast<int32_t>(u), static_cast<int32_t>(v));
}

}  // namespace u16test::span

#endif  // U16_TESTS_SPAN_CASES_H
