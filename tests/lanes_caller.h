// Calls a four- or eight-lane 2D read or a four-lane 3D read through its slot address exactly as
// a runtime does, from assembly: arguments in the copy's registers (or on the stack), every
// register that must not matter filled with junk, the callee-saved registers loaded with known
// patterns and checked afterwards, a canary in the caller's frame checked, and the result
// registers stored.
#ifndef U16_TESTS_LANES_CALLER_H
#define U16_TESTS_LANES_CALLER_H

#include <cstdint>

// Bits of the returned mask: what the call failed to preserve.
enum LanesCallFault : int {
    kLanesRsp = 1, kLanesRbx = 2, kLanesRbp = 4, kLanesR12 = 8, kLanesR13 = 16, kLanesR14 = 32,
    kLanesR15 = 64, kLanesCanary = 128, kLanesRax = 256,
    kLanesUpperHalves = 512,  // an AVX10 eight-lane read left an upper half of a vector register set
    kLanesR11 = 1024,
};

extern "C" {
// Four-lane read. x8/y8: eight floats each; lanes 0-3 are the coordinates, lanes 4-7 go into the
// upper halves of ymm0/ymm1 when avx is set (they must not matter). out: sixteen floats, xmm0..3
// (SSE copies) or ymm0, ymm1 (AVX10), in register order.
int u16test_lanes_call4(const void* fn, const void* desc, const float* x8, const float* y8,
                        float* out, int avx);
// Four-lane 3D read. xyz: 24 floats, x8, y8 and z8 one after another, each as x8 above (lanes
// 4-7 into the upper halves of ymm0..ymm2 when avx is set); z goes into xmm2.
int u16test_lanes_call4_3d(const void* fn, const void* desc, const float* xyz, float* out, int avx);
// Eight-lane read into record (128 bytes, aligned for the copy): x and y in ymm0/ymm1 when avx
// is set, otherwise as two 32-byte vectors on the stack. Checks that rax returns the record and,
// with avx, that the upper halves of all vector registers are clear on return.
int u16test_lanes_call8(const void* fn, void* record, const void* desc, const float* x8,
                        const float* y8, int avx);
}

// ---------------------------------------------------------------------------------------------
// The same calls through a copy's table slots, for C++ tests.
#ifdef __cplusplus
#include <unorm16_rgbx/unorm16_rgbx.h>

#include <array>
#include <cstring>
#include <limits>

#include "harness.h"
#include "lanes_cases.h"

namespace u16test {

// r11 is kept only by the uninstrumented build: a sanitizer runtime the reads call into may use it.
#if defined(U16_SANITIZED)
constexpr int kLanesCheckedFaults = ~kLanesR11;
#else
constexpr int kLanesCheckedFaults = ~0;
#endif

inline const void* read4_slot(const Copy& c, bool transposed, unsigned s) {
    return transposed ? c.transposed[unorm16_rgbx::transposed_slots::kRead4_2d + s]
                      : c.plain[unorm16_rgbx::plain_slots::kRead4_2d + s];
}
inline const void* read4_3d_slot(const Copy& c, bool transposed, unsigned s) {
    return transposed ? c.transposed[unorm16_rgbx::transposed_slots::kRead4_3d + s]
                      : c.plain[unorm16_rgbx::plain_slots::kRead4_3d + s];
}
inline const void* read8_slot(const Copy& c, bool transposed, unsigned s) {
    return transposed ? c.transposed[unorm16_rgbx::transposed_slots::kRead8_2d + s]
                      : c.plain[unorm16_rgbx::plain_slots::kRead8_2d + s];
}

// Junk for the upper halves of ymm0..ymm2: it must not change an AVX10 result.
inline constexpr float kLanesUpperJunk[4] = {std::numeric_limits<float>::quiet_NaN(),
                                             -std::numeric_limits<float>::infinity(), 1e30f, -0.0f};

// A four-lane read: the sixteen result floats in register order as bits, and the checked fault
// bits. The upper halves of the coordinate registers receive junk.
struct Read4Call {
    LaneRegs regs;
    int faults;
};
inline Read4Call call_read4(const Copy& c, bool transposed, unsigned s, const void* desc,
                            const float x[4], const float y[4]) {
    float x8[8], y8[8], out[16];
    for (int k = 0; k < 4; ++k) {
        x8[k] = x[k], y8[k] = y[k];
        x8[4 + k] = kLanesUpperJunk[k], y8[4 + k] = kLanesUpperJunk[3 - k];
    }
    Read4Call r;
    r.faults = u16test_lanes_call4(read4_slot(c, transposed, s), desc, x8, y8, out, c.avx) &
               kLanesCheckedFaults;
    std::memcpy(r.regs.data(), out, sizeof out);
    return r;
}
inline Read4Call call_read4_3d(const Copy& c, bool transposed, unsigned s, const void* desc,
                               const float x[4], const float y[4], const float z[4]) {
    float xyz[24], out[16];
    for (int k = 0; k < 4; ++k) {
        xyz[k] = x[k], xyz[8 + k] = y[k], xyz[16 + k] = z[k];
        xyz[4 + k] = kLanesUpperJunk[k], xyz[12 + k] = kLanesUpperJunk[3 - k];
        xyz[20 + k] = kLanesUpperJunk[(k + 1) % 4];
    }
    Read4Call r;
    r.faults = u16test_lanes_call4_3d(read4_3d_slot(c, transposed, s), desc, xyz, out, c.avx) &
               kLanesCheckedFaults;
    std::memcpy(r.regs.data(), out, sizeof out);
    return r;
}

// An eight-lane read: the 128-byte record as bits (pre-filled with 0xA5 bytes), and the checked
// fault bits.
struct Read8Call {
    std::array<uint32_t, 32> record;
    int faults;
};
inline Read8Call call_read8(const Copy& c, bool transposed, unsigned s, const void* desc,
                            const float x[8], const float y[8]) {
    struct alignas(32) Record {
        float v[32];
    } rec;
    std::memset(&rec, 0xA5, sizeof rec);
    Read8Call r;
    r.faults = u16test_lanes_call8(read8_slot(c, transposed, s), &rec, desc, x, y, c.avx) &
               kLanesCheckedFaults;
    std::memcpy(r.record.data(), rec.v, sizeof rec.v);
    return r;
}

}  // namespace u16test
#endif  // __cplusplus

#endif  // U16_TESTS_LANES_CALLER_H
