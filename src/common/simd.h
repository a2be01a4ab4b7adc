// The per-copy primitive layer: the only place where the three copies differ in code.
//
// The SSE3 copy (SSE2 instructions only) has no rounding instruction, no signed 32-bit min/max,
// no unsigned-saturating 32->16 pack and no lane blend; it builds each from SSE2 operations with
// the same results. 256-bit values travel in ymm registers in the AVX10 copy and in memory, as
// two __m128, in the others. Everything outside this file is written once for all copies.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "common/copy.h"
#include "common/records.h"

namespace u16::U16_NS {

// ---- constant-block slots (aligned 16-byte loads: the anchors are 16-byte aligned) ----
inline __m128 slot_ps(const unsigned char* anchor, std::ptrdiff_t offset) {
    return _mm_load_ps(reinterpret_cast<const float*>(anchor + offset));
}
inline __m128i slot_si(const unsigned char* anchor, std::ptrdiff_t offset) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(anchor + offset));
}

inline __m128 sign_bits() { return _mm_castsi128_ps(_mm_set1_epi32(INT32_MIN)); }
inline __m128 abs_ps(__m128 v) { return _mm_andnot_ps(sign_bits(), v); }

// ---- floor and round-to-nearest-even ----
// Both are exact for every finite value in every copy: the baseline forms them by conversion
// below 2^23 and passes larger magnitudes (already whole), infinities and NaN through, keeping
// the sign of a zero result. So the copies agree for any input, not only inside 2^31.
inline __m128 floor_ps(__m128 v) {
#if defined(U16_COPY_SSE3)
    const __m128i t = _mm_cvttps_epi32(v);
    const __m128 ft = _mm_cvtepi32_ps(t);
    // Truncation rounded a negative non-integer up: step back by one (the mask is -1).
    const __m128i fixed = _mm_add_epi32(t, _mm_castps_si128(_mm_cmplt_ps(v, ft)));
    const __m128 f = _mm_or_ps(_mm_cvtepi32_ps(fixed), _mm_and_ps(v, sign_bits()));
    const __m128 small = _mm_cmplt_ps(abs_ps(v), _mm_set1_ps(8388608.0f));
    return _mm_or_ps(_mm_and_ps(small, f), _mm_andnot_ps(small, v));
#else
    return _mm_round_ps(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
#endif
}

inline __m128 rint_ps(__m128 v) {
#if defined(U16_COPY_SSE3)
    // The conversion rounds in the current mode, which the library leaves at nearest-even.
    const __m128 r = _mm_or_ps(_mm_cvtepi32_ps(_mm_cvtps_epi32(v)), _mm_and_ps(v, sign_bits()));
    const __m128 small = _mm_cmplt_ps(abs_ps(v), _mm_set1_ps(8388608.0f));
    return _mm_or_ps(_mm_and_ps(small, r), _mm_andnot_ps(small, v));
#else
    return _mm_round_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
#endif
}

// ---- lane selection ----
inline __m128i select_si(__m128i mask, __m128i if_set, __m128i if_clear) {
#if defined(U16_COPY_SSE3)
    return _mm_or_si128(_mm_and_si128(mask, if_set), _mm_andnot_si128(mask, if_clear));
#else
    return _mm_blendv_epi8(if_clear, if_set, mask);
#endif
}
inline __m128 select_ps(__m128 mask, __m128 if_set, __m128 if_clear) {
#if defined(U16_COPY_SSE3)
    return _mm_or_ps(_mm_and_ps(mask, if_set), _mm_andnot_ps(mask, if_clear));
#else
    return _mm_blendv_ps(if_clear, if_set, mask);
#endif
}

// ---- signed 32-bit minimum and maximum: min(a, b) = a < b ? a : b ----
inline __m128i min_epi32(__m128i a, __m128i b) {
#if defined(U16_COPY_SSE3)
    return select_si(_mm_cmpgt_epi32(a, b), b, a);
#else
    return _mm_min_epi32(a, b);
#endif
}
inline __m128i max_epi32(__m128i a, __m128i b) {
#if defined(U16_COPY_SSE3)
    return select_si(_mm_cmpgt_epi32(a, b), a, b);
#else
    return _mm_max_epi32(a, b);
#endif
}

// ---- saturation to 0..65535 ----
// Packs eight signed 32-bit values to unsigned 16 bits with saturation (lo -> words 0..3,
// hi -> words 4..7). The baseline clears negatives, biases into the signed range, packs with
// signed saturation and removes the bias, reading its biases from the write constants.
inline __m128i pack_u16(__m128i lo, __m128i hi, const unsigned char* write_constants) {
#if defined(U16_COPY_SSE3)
    const __m128i bias32 = slot_si(write_constants, wc::kPackBias32);
    const __m128i bias16 = slot_si(write_constants, wc::kPackBias16);
    lo = _mm_andnot_si128(_mm_srai_epi32(lo, 31), lo);
    hi = _mm_andnot_si128(_mm_srai_epi32(hi, 31), hi);
    const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(lo, bias32), _mm_sub_epi32(hi, bias32));
    return _mm_add_epi16(packed, bias16);
#else
    (void)write_constants;
    return _mm_packus_epi32(lo, hi);
#endif
}

// Unsigned channel values of 2^31 and more become 0x7FFFFFFF, so a signed pack saturates them to
// 65535 instead of taking them as negative.
inline __m128i limit_unsigned(__m128i v) {
    const __m128i max31 = _mm_set1_epi32(INT32_MAX);
#if defined(U16_COPY_SSE3)
    return _mm_and_si128(_mm_or_si128(v, _mm_srai_epi32(v, 31)), max31);
#else
    return _mm_min_epu32(v, max31);
#endif
}

// ---- alpha of float reads ----
// Lane 3 becomes 1.0. It holds +0.0 here (0 x read scale), so the baseline ORs the bits in; the
// others take lane 3 of the block's `one` slot.
inline __m128 with_alpha_one(__m128 v, const unsigned char* read_constants) {
#if defined(U16_COPY_SSE3)
    (void)read_constants;
    return _mm_or_ps(v, _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f));
#else
    return _mm_blend_ps(v, slot_ps(read_constants, rc::kOne), 0x8);
#endif
}

// ---- alpha of two texels blended before scaling ----
// words holds the two texels as 16-bit values (r, g, b, ., r, g, b, .). The baseline sets both
// fourth words to 0xFFFF, so alpha blends 65535 with 65535 and scales to exactly 1.0; the others
// leave those words alone and set alpha after the scaling.
inline __m128i pair_alpha_words(__m128i words) {
#if defined(U16_COPY_SSE3)
    return _mm_or_si128(words, _mm_setr_epi32(0, static_cast<int>(0xFFFF0000u), 0,
                                              static_cast<int>(0xFFFF0000u)));
#else
    return words;
#endif
}
inline __m128 pair_alpha_one(__m128 scaled, const unsigned char* read_constants) {
#if defined(U16_COPY_SSE3)
    (void)read_constants;
    return scaled;
#else
    return with_alpha_one(scaled, read_constants);
#endif
}

// ---- texel words widened for the span reads' row loads ----
// The low four 16-bit words of a vector as 32-bit lanes: r, g, b and a fourth lane that must
// not matter. The SSE4.1 and AVX copies zero-extend (from memory, where the words come straight
// from a load) and leave the fourth lane
// as loaded; the baseline sets the fourth word to 0xFFFF first. finish_alpha then makes lane 3
// exactly 1.0: a blend with 1.0, or nothing in the baseline, whose 65535 x read scale (blended
// with itself, if at all) already is 1.0.
inline __m128i widen_words(__m128i w) {
#if defined(U16_COPY_SSE3)
    const __m128i alpha = _mm_set_epi32(0, 0, static_cast<int>(0xFFFF0000u), 0);
    return _mm_unpacklo_epi16(_mm_or_si128(w, alpha), _mm_setzero_si128());
#else
    return _mm_cvtepu16_epi32(w);
#endif
}
inline __m128 finish_alpha(__m128 v) {
#if defined(U16_COPY_SSE3)
    return v;
#else
    return _mm_blend_ps(v, _mm_set1_ps(1.0f), 0x8);
#endif
}

// ---- lane access (SSE2 forms, identical in every copy) ----
template <int Lane>
inline int32_t lane_i32(__m128i v) {
    return _mm_cvtsi128_si32(_mm_shuffle_epi32(v, _MM_SHUFFLE(Lane, Lane, Lane, Lane)));
}
template <int Lane>
U16_INLINE __m128i broadcast(__m128i v) {
    return _mm_shuffle_epi32(v, _MM_SHUFFLE(Lane, Lane, Lane, Lane));
}
template <int Lane>
U16_INLINE __m128 broadcast(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(Lane, Lane, Lane, Lane));
}
// Every lane of a comparison mask set.
U16_INLINE bool all4(__m128i mask) { return _mm_movemask_ps(_mm_castsi128_ps(mask)) == 0xF; }

// Four consecutive texels' 16-bit words W0 .. W11 held as P = [W0 W1 W2 W3 | W3 W4 W5 W6] and
// Q = [W6 W7 W8 W9 | W8 W9 W10 W11]: word interleaves bring r, g and b together without a byte
// shuffle, rg = [W0 W3 W6 W9 | W1 W4 W7 W10] and bx = [W2 W5 W8 W11 | ...].
U16_INLINE void sort_run_words(__m128i p, __m128i q, __m128i& rg, __m128i& bx) {
    const __m128i a = _mm_unpacklo_epi16(p, q);                          // W0 W6 W1 W7 W2 W8 W3 W9
    const __m128i b = _mm_unpackhi_epi16(p, _mm_shufflehi_epi16(q, 0x39));  // W3 W9 W4 W10 W5 W11 W6 W8
    rg = _mm_unpacklo_epi16(a, b);
    bx = _mm_unpackhi_epi16(a, b);
}

// The 16-bit words of the 24 bytes at a sorted into three vectors of four 32-bit lanes: words
// 0, 3, 6, 9; 1, 4, 7, 10; 2, 5, 8, 11 (the r, g and b of four consecutive texels), each word
// zero-extended. Four 16-byte loads at 0, 2, 6 and 8 put each texel's (r, g) and (g, b) word
// pairs on 32-bit lanes: texel k's pairs sit at bytes 6k and 6k + 2, so texels 0 and 2 come from
// the loads at 0 and 2, texels 1 and 3 from those at 6 and 8. Two dword shuffles per pair vector
// order the lanes, and a mask and two shifts split the words: fewer shuffles than byte shuffles
// or word interleaves need; with Reverse they put the texels in lanes 3 .. 0 at no cost. The loads
// read exactly the 24 bytes, none beyond.
template <bool Reverse = false>
U16_INLINE void run4_words(uintptr_t a, __m128i& w0, __m128i& w1, __m128i& w2) {
    auto load16 = [](uintptr_t p) U16_ALWAYS_INLINE {
        return _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    };
    const __m128 p0 = load16(a), p2 = load16(a + 2), p6 = load16(a + 6), p8 = load16(a + 8);
    // (rg0, rg2, rg1, rg3) and (gb0, gb2, gb1, gb3), then lanes in texel order (or reversed).
    constexpr int order = Reverse ? _MM_SHUFFLE(0, 2, 1, 3) : _MM_SHUFFLE(3, 1, 2, 0);
    const __m128i rg = _mm_shuffle_epi32(_mm_castps_si128(_mm_shuffle_ps(p0, p6, _MM_SHUFFLE(3, 0, 3, 0))), order);
    const __m128i gb = _mm_shuffle_epi32(_mm_castps_si128(_mm_shuffle_ps(p2, p8, _MM_SHUFFLE(3, 0, 3, 0))), order);
    w0 = _mm_and_si128(rg, _mm_set1_epi32(0xFFFF));
    w1 = _mm_srli_epi32(rg, 16);
    w2 = _mm_srli_epi32(gb, 16);
}

// (p1, p2, p3, n0): p moved down one lane with lane 0 of n entering lane 3. One byte alignment
// where SSSE3 has it; two shuffles in the baseline. The same bits either way.
U16_INLINE __m128 shift_in_ps(__m128 p, __m128 n) {
#if defined(U16_COPY_SSE3)
    const __m128 t = _mm_shuffle_ps(p, n, _MM_SHUFFLE(0, 0, 3, 3));  // p3 p3 n0 n0
    return _mm_shuffle_ps(p, t, _MM_SHUFFLE(2, 0, 2, 1));            // p1 p2 p3 n0
#else
    return _mm_castsi128_ps(_mm_alignr_epi8(_mm_castps_si128(n), _mm_castps_si128(p), 4));
#endif
}

// ---- 256-bit values ----
// Arg256 is how a 256-bit argument travels: a ymm register in the AVX10 copy, a 32-byte struct of
// two __m128 (lanes 0-3 first, passed in memory) in the others, so every caller places it alike.
#if defined(U16_COPY_AVX10)
using Arg256 = __m256;
U16_INLINE __m128 low_half(__m256 v) { return _mm256_castps256_ps128(v); }
U16_INLINE __m128 high_half(__m256 v) { return _mm256_extractf128_ps(v, 1); }
U16_INLINE __m256 join(__m128 lo, __m128 hi) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(lo), hi, 1);
}
#else
using Arg256 = unorm16_rgbx::Vec256;
U16_INLINE __m128 low_half(const Arg256& v) { return v.lo; }
U16_INLINE __m128 high_half(const Arg256& v) { return v.hi; }
#endif

// Eight floats to 32-byte aligned memory: one 32-byte store in the AVX10 copy, two 16-byte
// stores (low half first) in the others.
U16_INLINE void store8_ps(float* out, __m128 lo, __m128 hi) {
#if defined(U16_COPY_AVX10)
    _mm256_store_ps(out, join(lo, hi));
#else
    _mm_store_ps(out, lo);
    _mm_store_ps(out + 4, hi);
#endif
}

// A routine that returns no vector clears the upper halves of the vector registers in the AVX10
// copy, for a caller that goes on with SSE code.
U16_INLINE void leave_vector_code() {
#if defined(U16_COPY_AVX10)
    _mm256_zeroupper();
#endif
}

// Return of sixteen floats in registers (ymm0, ymm1 in the AVX10 copy, xmm0..xmm3 in the others),
// which no C++ return type gives. Ret4 is the type of the routine's nominal first register. The
// values are pinned with local register variables and an empty asm volatile right before the
// return: nothing runs after the asm but the epilogue, which touches no vector register, and the
// AVX10 routine returns its first register as an __m256, so the compiler inserts no vzeroupper
// that would clear the upper halves. This costs nothing over a plain return; an assembly stub
// would need a round trip of the result through memory. The AVX10 values are joined before the
// registers are bound: a call between binding and the asm (an out-of-line helper in an
// unoptimised or instrumented build) could clobber them.
#if defined(U16_COPY_AVX10)
using Ret4 = __m256;
#define U16_RETURN_IN_REGISTERS(v0, v1, v2, v3)                                  \
    do {                                                                         \
        const __m256 u16_a = ::u16::U16_NS::join((v0), (v1));                    \
        const __m256 u16_b = ::u16::U16_NS::join((v2), (v3));                    \
        register __m256 u16_r0 asm("xmm0") = u16_a;                              \
        register __m256 u16_r1 asm("xmm1") = u16_b;                              \
        asm volatile("" : "+x"(u16_r0) : "x"(u16_r1));                           \
        return u16_r0;                                                           \
    } while (0)
#else
using Ret4 = __m128;
#define U16_RETURN_IN_REGISTERS(v0, v1, v2, v3)                                  \
    do {                                                                         \
        register __m128 u16_r0 asm("xmm0") = (v0);                               \
        register __m128 u16_r1 asm("xmm1") = (v1);                               \
        register __m128 u16_r2 asm("xmm2") = (v2);                               \
        register __m128 u16_r3 asm("xmm3") = (v3);                               \
        asm volatile("" : "+x"(u16_r0) : "x"(u16_r1), "x"(u16_r2), "x"(u16_r3)); \
        return u16_r0;                                                           \
    } while (0)
#endif

// ---- two pixels in one value ----
// One 256-bit register in the AVX10 copy, two 128-bit registers in the others: the same float
// operation on both halves either way, so the bits agree.
#if defined(U16_COPY_AVX10)
using Pair = __m256;
U16_INLINE Pair pair_set1(float v) { return _mm256_set1_ps(v); }
U16_INLINE Pair pair_load1(const float* p) { return _mm256_broadcast_ss(p); }
U16_INLINE Pair pair_of(__m128 lo, __m128 hi) { return join(lo, hi); }
U16_INLINE Pair pair_from_int(__m128i lo, __m128i hi) {
    return _mm256_cvtepi32_ps(_mm256_insertf128_si256(_mm256_castsi128_si256(lo), hi, 1));
}
U16_INLINE Pair pair_add(Pair a, Pair b) { return _mm256_add_ps(a, b); }
U16_INLINE Pair pair_sub(Pair a, Pair b) { return _mm256_sub_ps(a, b); }
U16_INLINE Pair pair_mul(Pair a, Pair b) { return _mm256_mul_ps(a, b); }
U16_INLINE __m128 pair_lo(Pair v) { return low_half(v); }
U16_INLINE __m128 pair_hi(Pair v) { return high_half(v); }
#else
struct Pair {
    __m128 lo, hi;
};
U16_INLINE Pair pair_set1(float v) { return {_mm_set1_ps(v), _mm_set1_ps(v)}; }
U16_INLINE Pair pair_load1(const float* p) {
    const __m128 v = _mm_load1_ps(p);
    return {v, v};
}
U16_INLINE Pair pair_of(__m128 lo, __m128 hi) { return {lo, hi}; }
U16_INLINE Pair pair_from_int(__m128i lo, __m128i hi) { return {_mm_cvtepi32_ps(lo), _mm_cvtepi32_ps(hi)}; }
U16_INLINE Pair pair_add(Pair a, Pair b) { return {_mm_add_ps(a.lo, b.lo), _mm_add_ps(a.hi, b.hi)}; }
U16_INLINE Pair pair_sub(Pair a, Pair b) { return {_mm_sub_ps(a.lo, b.lo), _mm_sub_ps(a.hi, b.hi)}; }
U16_INLINE Pair pair_mul(Pair a, Pair b) { return {_mm_mul_ps(a.lo, b.lo), _mm_mul_ps(a.hi, b.hi)}; }
U16_INLINE __m128 pair_lo(Pair v) { return v.lo; }
U16_INLINE __m128 pair_hi(Pair v) { return v.hi; }
#endif
// The low halves of a and b as one pair, and the high halves.
U16_INLINE Pair pair_lows(Pair a, Pair b) {
#if defined(U16_COPY_AVX10)
    return _mm256_permute2f128_ps(a, b, 0x20);
#else
    return {a.lo, b.lo};
#endif
}
U16_INLINE Pair pair_highs(Pair a, Pair b) {
#if defined(U16_COPY_AVX10)
    return _mm256_permute2f128_ps(a, b, 0x31);
#else
    return {a.hi, b.hi};
#endif
}
// finish_alpha on both halves.
U16_INLINE Pair pair_finish_alpha(Pair v) {
#if defined(U16_COPY_AVX10)
    return _mm256_blend_ps(v, _mm256_set1_ps(1.0f), 0x88);
#else
    return {finish_alpha(v.lo), finish_alpha(v.hi)};
#endif
}
// Two 16-byte aligned stores, the low half first.
U16_INLINE void pair_store(float* out, Pair v) {
    _mm_store_ps(out, pair_lo(v));
    _mm_store_ps(out + 4, pair_hi(v));
}
// a + w (b - a), each operation rounded, as lerp.
U16_INLINE Pair pair_lerp(Pair a, Pair b, Pair w) { return pair_add(a, pair_mul(w, pair_sub(b, a))); }

}  // namespace u16::U16_NS
