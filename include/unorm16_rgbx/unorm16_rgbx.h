// Public interface of libunorm16_rgbx for compute runtimes.
//
// The library exports six tables of routine addresses and nothing else. A runtime builds an
// ImageDescriptor and the two constant blocks it points to, picks the table of one instruction-set
// copy, adds the SamplerIndex of its sampler to the first slot of a block and calls the routine
// found there. This header states the records, the slot numbers and the calling convention of
// each block kind; it holds no logic beyond filling the constant blocks.
#ifndef UNORM16_RGBX_UNORM16_RGBX_H
#define UNORM16_RGBX_UNORM16_RGBX_H

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace unorm16_rgbx {

// ---------------------------------------------------------------------------------------------
// Image descriptor: built and owned by the runtime, read (bytes 0..71 only) by every routine.
// Must lie on a 16-byte boundary: maxIndex and size are read with aligned vector loads.
struct alignas(16) ImageDescriptor {
    int32_t maxIndex[4];         // width-1, height-1, depth-1 or layers-1, unused
    float size[4];               // width, height, depth or layers, unused (== maxIndex + 1)
    int64_t rowPitch;            // bytes between rows, 0 <= pitch < 4 GiB
    int64_t slicePitch;          // bytes between 3D slices or array layers, 0 <= pitch < 4 GiB
    void* data;                  // first byte of texel (0, 0, 0)
    const void* readConstants;   // anchor of the ReadConstants block (16-byte aligned)
    const void* writeConstants;  // anchor of the WriteConstants block (16-byte aligned)
};
static_assert(offsetof(ImageDescriptor, maxIndex) == 0);
static_assert(offsetof(ImageDescriptor, size) == 16);
static_assert(offsetof(ImageDescriptor, rowPitch) == 32);
static_assert(offsetof(ImageDescriptor, slicePitch) == 40);
static_assert(offsetof(ImageDescriptor, data) == 48);
static_assert(offsetof(ImageDescriptor, readConstants) == 56);
static_assert(offsetof(ImageDescriptor, writeConstants) == 64);

// A stored texel: r, g, b as little-endian 16-bit values; 2-byte alignment at best.
constexpr std::size_t kBytesPerTexel = 6;

// ---------------------------------------------------------------------------------------------
// Constant blocks. Slots are 16-byte vectors at fixed byte offsets from an anchor; every lane of
// a slot holds the value. The runtime places exactly these values there.
namespace read_constants {
constexpr std::ptrdiff_t kReadScale = -0x50;     // float 1/65535 rounded, bits 0x37800080
constexpr std::ptrdiff_t kHalf = 0x30;           // 0.5f
constexpr std::ptrdiff_t kOne = 0x60;            // 1.0f
constexpr std::ptrdiff_t kRoundingLimit = 0x70;  // 2^23 as a float
constexpr std::ptrdiff_t kLaneIndex = 0xC0;      // int32 0, 1, 2, 3
constexpr std::ptrdiff_t kHighWordMask = 0xD0;   // 0xFFFF0000
constexpr std::ptrdiff_t kFour = 0x100;          // 4.0f
constexpr uint32_t kReadScaleBits = 0x37800080u;
// Extent of a block that holds every slot, and where its anchor lies in it.
constexpr std::size_t kBlockBytes = 0x160;
constexpr std::size_t kAnchorOffset = 0x50;
}  // namespace read_constants

namespace write_constants {
constexpr std::ptrdiff_t kWriteUpperClamp = -0x20;  // 1.0f
constexpr std::ptrdiff_t kWriteScale = -0x50;       // 65535.0f
constexpr std::ptrdiff_t kPackBias32 = 0x80;        // int32 32768
constexpr std::ptrdiff_t kPackBias16 = 0x90;        // int16 0x8000 in eight lanes
constexpr std::ptrdiff_t kAbsMask = 0xA0;           // 0x7FFFFFFF
constexpr std::size_t kBlockBytes = 0x100;
constexpr std::size_t kAnchorOffset = 0x50;
}  // namespace write_constants

// Storage for both blocks with every slot filled as the library requires. Keep it alive as long
// as any descriptor points into it; one instance can serve every image.
struct alignas(16) ConstantBlocks {
    unsigned char readBlock[read_constants::kBlockBytes];
    unsigned char writeBlock[write_constants::kBlockBytes];

    const void* readAnchor() const { return readBlock + read_constants::kAnchorOffset; }
    const void* writeAnchor() const { return writeBlock + write_constants::kAnchorOffset; }
};

namespace detail {
inline void fill4(unsigned char* anchor, std::ptrdiff_t offset, uint32_t a, uint32_t b, uint32_t c,
                  uint32_t d) {
    const uint32_t lanes[4] = {a, b, c, d};
    std::memcpy(anchor + offset, lanes, sizeof lanes);
}
inline void fill4(unsigned char* anchor, std::ptrdiff_t offset, uint32_t v) {
    fill4(anchor, offset, v, v, v, v);
}
}  // namespace detail

// Fills both blocks the way a runtime must. Bytes outside the named slots are zeroed.
inline void fill_constant_blocks(ConstantBlocks& blocks) {
    std::memset(&blocks, 0, sizeof blocks);
    unsigned char* r = blocks.readBlock + read_constants::kAnchorOffset;
    detail::fill4(r, read_constants::kReadScale, read_constants::kReadScaleBits);
    detail::fill4(r, read_constants::kHalf, 0x3F000000u);
    detail::fill4(r, read_constants::kOne, 0x3F800000u);
    detail::fill4(r, read_constants::kRoundingLimit, 0x4B000000u);
    detail::fill4(r, read_constants::kLaneIndex, 0, 1, 2, 3);
    detail::fill4(r, read_constants::kHighWordMask, 0xFFFF0000u);
    detail::fill4(r, read_constants::kFour, 0x40800000u);
    unsigned char* w = blocks.writeBlock + write_constants::kAnchorOffset;
    detail::fill4(w, write_constants::kWriteUpperClamp, 0x3F800000u);
    detail::fill4(w, write_constants::kWriteScale, 0x477FFF00u);
    detail::fill4(w, write_constants::kPackBias32, 32768u);
    detail::fill4(w, write_constants::kPackBias16, 0x80008000u);
    detail::fill4(w, write_constants::kAbsMask, 0x7FFFFFFFu);
}

// ---------------------------------------------------------------------------------------------
// SamplerIndex: bits 0-2 address mode, bit 3 normalised coordinates, bits 4-5 filter,
// bits 6-7 mip mode. Only settings whose mip mode and filter are 0 or 1 and whose address mode is
// 0..4 can hold a routine; every other slot traps (SIGILL).
enum AddressMode : uint8_t {
    kAddressNone = 0,
    kAddressClampToBorder = 1,
    kAddressClampToEdge = 2,
    kAddressRepeat = 3,
    kAddressMirroredRepeat = 4,
};
constexpr uint8_t kNormalizedCoords = 1u << 3;
constexpr uint8_t kFilterNearest = 0u << 4;
constexpr uint8_t kFilterLinear = 1u << 4;
constexpr uint8_t sampler_index(AddressMode mode, bool normalized, bool linear) {
    return static_cast<uint8_t>(mode | (normalized ? kNormalizedCoords : 0) |
                                (linear ? kFilterLinear : kFilterNearest));
}

constexpr std::size_t kBlockSlots = 256;

// First slots of the plain table (whole pixels), 1027 slots.
namespace plain_slots {
constexpr std::size_t kRead4_2d = 0;      // block: four-lane 2D read
constexpr std::size_t kRead4_3d = 256;    // block: four-lane 3D read
constexpr std::size_t kWrite4_2d = 512;   // single: four-pixel write
constexpr std::size_t kReadSpan_2d = 513; // block: span read
constexpr std::size_t kWriteSpan_2d = 769;// single: span write
constexpr std::size_t kRead8_2d = 770;    // block: eight-lane 2D read
constexpr std::size_t kWrite8_2d = 1026;  // single: eight-pixel write
constexpr std::size_t kCount = 1027;
}  // namespace plain_slots

// First slots of the transposed table (channel planes and every one-work-item access), 6155.
namespace transposed_slots {
constexpr std::size_t kRead_1d_ff = 0;
constexpr std::size_t kRead_2d_fi = 256;
constexpr std::size_t kRead_2d_ff = 512;
constexpr std::size_t kRead4_2d = 768;
constexpr std::size_t kRead_3d_fi = 1024;
constexpr std::size_t kRead_3d_ff = 1280;
constexpr std::size_t kRead4_3d = 1536;
constexpr std::size_t kRead_1d_arr_ff = 1792;
constexpr std::size_t kRead_2d_arr_fi = 2048;
constexpr std::size_t kRead_2d_arr_ff = 2304;
constexpr std::size_t kWrite_2d_f = 2560;
constexpr std::size_t kWrite4_2d = 2561;
constexpr std::size_t kWrite_3d_f = 2562;
constexpr std::size_t kReadSpan_2d = 2563;
constexpr std::size_t kWriteSpan_2d = 2819;
constexpr std::size_t kRead_2d_ii = 2820;
constexpr std::size_t kRead_2d_if = 3076;
constexpr std::size_t kRead_3d_ii = 3332;
constexpr std::size_t kRead_3d_if = 3588;
constexpr std::size_t kRead_2d_arr_ii = 3844;
constexpr std::size_t kRead_2d_arr_if = 4100;
constexpr std::size_t kWrite_2d_i = 4356;
constexpr std::size_t kWrite_3d_i = 4357;
constexpr std::size_t kRead_2d_ui = 4358;
constexpr std::size_t kRead_2d_uf = 4614;
constexpr std::size_t kRead_3d_ui = 4870;
constexpr std::size_t kRead_3d_uf = 5126;
constexpr std::size_t kRead_2d_arr_ui = 5382;
constexpr std::size_t kRead_2d_arr_uf = 5638;
constexpr std::size_t kWrite_2d_u = 5894;
constexpr std::size_t kWrite_3d_u = 5895;
constexpr std::size_t kConvertPixel = 5896;
constexpr std::size_t kRead8_2d = 5897;
constexpr std::size_t kWrite8_2d = 6153;
constexpr std::size_t kWrite8Span_2d = 6154;
constexpr std::size_t kCount = 6155;
}  // namespace transposed_slots

// ---------------------------------------------------------------------------------------------
// Calling conventions (System V x86-64 at the copy's instruction-set level). Coordinates of
// IntCoords2/FloatCoords2 use lanes 0 and 1 of the vector; the other lanes are ignored.
using D = const ImageDescriptor*;

// One-work-item reads. Float coordinates: blocks 0, 512, 1280, 1792, 2304 (float result) and
// 3076, 3588, 4100, 4614, 5126, 5638 (integer results; both integer kinds return __m128i).
using ReadFloatAtFloatFn = __m128 (*)(D, __m128 coords);
using ReadIntAtFloatFn = __m128i (*)(D, __m128 coords);
// Integer coordinates: blocks 256, 1024, 2048 (float result), 2820, 3332, 3844, 4358, 4870, 5382.
using ReadFloatAtIntFn = __m128 (*)(D, __m128i coords);
using ReadIntAtIntFn = __m128i (*)(D, __m128i coords);

// One-pixel writes: colour first, coordinate second. Slots 2560, 2562 (float) and 4356, 4357,
// 5894, 5895 (signed, unsigned).
using WriteFloatFn = void (*)(D, __m128 colour, __m128i coords);
using WriteIntFn = void (*)(D, __m128i colour, __m128i coords);

// Slot 5896: a Pixel4f at any alignment to six stored bytes at any alignment.
using ConvertPixelFn = void (*)(const float* colour, void* texel, const void* writeConstantsAnchor);

// Four-pixel writes: plain slot 512 takes pixels p0..p3; transposed slot 2561 takes planes
// R, G, B, A (A is never read).
using Write4Fn = void (*)(D, __m128, __m128, __m128, __m128, __m128i coords);

// Eight-pixel writes, plain slot 1026 and transposed slot 6153. The AVX10 copy takes four 256-bit
// registers; the SSE copies take each 256-bit value in memory, lanes 0-3 first.
struct Vec256 {
    __m128 lo, hi;
};
using Write8SseFn = void (*)(D, Vec256, Vec256, Vec256, Vec256, __m128i coords);
#ifdef __AVX__
using Write8AvxFn = void (*)(D, __m256, __m256, __m256, __m256, __m128i coords);
#endif

// Four-lane 2D reads, plain block 0 (whole pixels) and transposed block 768 (channel planes):
// descriptor in rdi, x0..x3 in xmm0, y0..y3 in xmm1 (in AVX10 the upper halves of ymm0/ymm1 are
// ignored). Sixteen floats come back in registers, which no C++ return type expresses:
//   AVX10: ymm0 = (pixel 0 | pixel 1) or (R | G), ymm1 = (pixel 2 | pixel 3) or (B | A);
//   SSE41, SSE3: xmm0..xmm3 = pixels 0..3 or the planes R, G, B, A.
// A C++ call through these types sees only the first register; kernels call them from code that
// knows the convention.
using Read4SseFn = __m128 (*)(D, __m128 x, __m128 y);
#ifdef __AVX__
using Read4AvxFn = __m256 (*)(D, __m128 x, __m128 y);
#endif

// Four-lane 3D reads, plain block 256 (whole pixels) and transposed block 1536 (channel planes):
// as the four-lane 2D reads, with z0..z3 in xmm2 (in AVX10 the upper halves of ymm0..ymm2 are
// ignored) and the sixteen floats back in the same registers and order.
using Read4_3dSseFn = __m128 (*)(D, __m128 x, __m128 y, __m128 z);
#ifdef __AVX__
using Read4_3dAvxFn = __m256 (*)(D, __m128 x, __m128 y, __m128 z);
#endif

// Eight-lane 2D reads, plain block 770 and transposed block 5897: the 128-byte record (32-byte
// aligned for AVX10, 16 for the others) first, then the descriptor, then x0..x7 and y0..y7 (in
// ymm0/ymm1 for AVX10, in memory for the SSE copies). The record holds pixels 0..7 as r, g, b, a
// (plain) or the planes R[8], G[8], B[8], A[8] (transposed); the record's address is returned.
using Read8SseFn = float* (*)(float* record, D, Vec256 x, Vec256 y);
#ifdef __AVX__
using Read8AvxFn = float* (*)(float* record, D, __m256 x, __m256 y);
#endif

// Span reads into whole pixels, plain block 513: descriptor in rdi, origin (x0, y0) in lanes 0
// and 1 of xmm0, step (dx, dy) in lanes 0 and 1 of xmm1 (lanes 2 and 3 of both are ignored),
// start in esi (signed 32-bit), count in rdx, output in rcx; returns 0 in eax. Element n is
// sampled at origin + step x float index (start + n), the product rounded before the sum; whole
// groups of four are written, 64 x ceil(count / 4) bytes, so up to three elements past count are
// sampled and stored like the others. The caller keeps:
//   - the output 16-byte aligned, private to the call, overlapping neither the image nor the
//     descriptor or the constant blocks;
//   - with address mode none, every element's coordinate inside that mode's limits, those of
//     the up to three padding elements past count included;
//   - origins and steps finite (non-finite values read only texels of the image, but their
//     pixels are not specified), element indices below 2^24 in magnitude where exact indices
//     matter;
//   - widths and heights up to 2^24, row pitches below 4 GiB and at least 6 x width.
using ReadSpanPlainFn = int (*)(D, __m128 origin, __m128 step, int32_t start, uint64_t count, float* out);

// Span writes: plain slot 769 (count Pixel4f, 16-byte aligned), transposed slot 2819 (three
// 16-byte aligned float arrays). Both return 1.
using WriteSpanPlainFn = int (*)(D, int64_t x, int64_t y, uint64_t count, const float* pixels);
using WriteSpanTransposedFn = int (*)(D, int64_t x, int64_t y, uint64_t count, const float* r,
                                      const float* g, const float* b);
// Slot 6154: writes nothing and returns 1.
using Write8SpanFn = int (*)();

}  // namespace unorm16_rgbx

// The six exported tables. Each slot holds the address of a routine; cast it to the block's type.
// A runtime may link them directly or look them up with dlsym. Linked directly into an executable,
// the table data is copied into the executable at load time (a copy relocation), so dladdr on a
// table's address names the executable; the slots still point into the library.
extern "C" {
extern const void* const __FunctionTable_AVX10[1027];
extern const void* const __FunctionTable_SSE41[1027];
extern const void* const __FunctionTable_SSE3[1027];
extern const void* const __FunctionTableTransposed_AVX10[6155];
extern const void* const __FunctionTableTransposed_SSE41[6155];
extern const void* const __FunctionTableTransposed_SSE3[6155];
}

#endif  // UNORM16_RGBX_UNORM16_RGBX_H
