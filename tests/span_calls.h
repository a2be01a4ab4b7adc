// One span read, of either layout, planned in the parent and run in a forked child: its output
// (whole pixels, or four channel planes) lies right before a guard page with watched canary
// bytes in front, in shared memory, so the parent reads what the child stored. Lanes 2 and 3 of
// origin and step carry junk.
#ifndef U16_TESTS_SPAN_CALLS_H
#define U16_TESTS_SPAN_CALLS_H

#include <gtest/gtest.h>
#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <ios>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "span_plain_reference.h"

namespace u16test {

struct SpanCall {
    static constexpr std::size_t kWatch = 64;  // bytes before each output that must stay untouched
    static constexpr uint8_t kCanary = 0xA5;

    std::string what;
    const Copy* copy = nullptr;
    unsigned s = 0;
    bool planes = false;
    ref::SpanRequest r;
    ref::SpanResult want;
    std::unique_ptr<GuardedBuffer> out[4];

    uint64_t groups() const { return (r.count + 3) >> 2; }
    std::size_t bytes() const { return static_cast<std::size_t>(groups()) * (planes ? 16 : 64); }
    int buffers() const { return planes ? 4 : 1; }
    float* data(int k) { return reinterpret_cast<float*>(out[k]->data() + kWatch); }

    // The output buffers, canaries written; call in the parent before the child runs.
    void prepare() {
        for (int k = 0; k < buffers(); ++k) {
            out[k] = std::make_unique<GuardedBuffer>(kWatch + bytes(), 16);
            std::memset(out[k]->data(), kCanary, kWatch + bytes());
        }
    }
    int run(const unorm16_rgbx::ImageDescriptor* d) {
        constexpr float nan = std::numeric_limits<float>::quiet_NaN();
        constexpr float inf = std::numeric_limits<float>::infinity();
        const __m128 origin = _mm_setr_ps(r.x0, r.y0, nan, -inf);
        const __m128 step = _mm_setr_ps(r.dx, r.dy, inf, nan);
        if (!planes) {
            const auto fn = reinterpret_cast<unorm16_rgbx::ReadSpanPlainFn>(
                copy->plain[unorm16_rgbx::plain_slots::kReadSpan_2d + s]);
            return fn(d, origin, step, r.start, r.count, data(0));
        }
        const auto fn = reinterpret_cast<unorm16_rgbx::ReadSpanTransposedFn>(
            copy->transposed[unorm16_rgbx::transposed_slots::kReadSpan_2d + s]);
        return fn(d, origin, step, r.start, r.count, data(0), data(1), data(2), data(3));
    }
    bool watch_intact() const {
        for (int k = 0; k < buffers(); ++k)
            for (std::size_t i = 0; i < kWatch; ++i)
                if (out[k]->data()[i] != kCanary) return false;
        return true;
    }
    // Element n as (r, g, b, a) bits, in either layout.
    ref::Lanes element(uint64_t n) {
        ref::Lanes l;
        if (!planes) std::memcpy(l.data(), data(0) + 4 * n, 16);
        else
            for (int c = 0; c < 4; ++c) std::memcpy(&l[c], data(c) + n, 4);
        return l;
    }
};

// Runs every call in one child, which records how far it got, so that a fault names the call
// that raised it; then expects of each call a return of 0, its canaries kept and every element
// of its groups equal to the model's (the first few differences shown).
inline void expect_spans(std::vector<SpanCall>& calls, const unorm16_rgbx::ImageDescriptor* d) {
    ASSERT_FALSE(calls.empty());
    GuardedBuffer shared(sizeof(int) * (calls.size() + 1));
    int* reached = shared.as<int>();
    int* results = reached + 1;
    *reached = -1;
    const ChildOutcome o = in_child([&] {
        for (std::size_t i = 0; i < calls.size(); ++i) {
            *reached = static_cast<int>(i);
            results[i] = calls[i].run(d);
        }
    });
    ASSERT_TRUE(o.clean()) << o.describe() << " in call " << calls[*reached].what;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SpanCall& c = calls[i];
        EXPECT_EQ(results[i], 0) << c.what;
        EXPECT_TRUE(c.watch_intact()) << c.what << ": a byte before the output was written";
        int shown = 0;
        for (uint64_t n = 0; n < 4 * c.groups(); ++n) {
            const ref::Lanes got = c.element(n);
            if (got == c.want.pixels[n] || ++shown > 4) continue;
            ADD_FAILURE() << c.what << ": element " << n << " (group role " << ref::span_role_name(c.want.roles[n / 4])
                          << ") got " << std::hex << got[0] << " " << got[1] << " " << got[2] << " " << got[3]
                          << " want " << c.want.pixels[n][0] << " " << c.want.pixels[n][1] << " "
                          << c.want.pixels[n][2] << " " << c.want.pixels[n][3];
        }
    }
}

}  // namespace u16test

#endif  // U16_TESTS_SPAN_CALLS_H
