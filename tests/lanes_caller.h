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

#endif  // U16_TESTS_LANES_CALLER_H
