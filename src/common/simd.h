// The per-copy primitive layer: the only place where the three copies differ in code.
//
// The SSE3 copy (SSE2 instructions only) has no rounding instruction, no signed 32-bit min/max,
// no unsigned-saturating 32->16 pack and no lane blend; it builds each from SSE2 operations with
// the same results. 256-bit values travel in ymm registers in the AVX10 copy and in memory, as
// two __m128, in the others. Everything outside this file is written once for all copies, but
// for the entry layer's register return (entry/entry.h).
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
// ---- lane masks ----
// The lanes of a comparison, one bit per lane (bit k: lane k set), and what path code asks of them.
struct LaneMask {
    int bits;
    U16_INLINE bool any() const { return bits != 0; }
    U16_INLINE bool all() const { return bits == 0xF; }
    U16_INLINE bool none() const { return bits == 0; }
};
U16_INLINE LaneMask mask_of(__m128 mask) { return {_mm_movemask_ps(mask)}; }
U16_INLINE LaneMask mask_of(__m128i mask) { return {_mm_movemask_ps(_mm_castsi128_ps(mask))}; }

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
// The same eight floats (out 16-byte aligned) as one 32-byte store where the copy has one.
U16_INLINE void pair_store_whole(float* out, Pair v) {
#if defined(U16_COPY_AVX10)
    _mm256_storeu_ps(out, v);
#else
    pair_store(out, v);
#endif
}
// shift_in_ps on both halves: (p1, p2, p3, n0) in each. The AVX10 copy has no 256-bit byte
// alignment, so it takes the two lane shuffles of the baseline form.
U16_INLINE Pair pair_shift_in(Pair p, Pair n) {
#if defined(U16_COPY_AVX10)
    return _mm256_shuffle_ps(p, _mm256_shuffle_ps(p, n, _MM_SHUFFLE(0, 0, 3, 3)), _MM_SHUFFLE(2, 0, 2, 1));
#else
    return {shift_in_ps(p.lo, n.lo), shift_in_ps(p.hi, n.hi)};
#endif
}
// a + w (b - a), each operation rounded, as lerp.
U16_INLINE Pair pair_lerp(Pair a, Pair b, Pair w) { return pair_add(a, pair_mul(w, pair_sub(b, a))); }

}  // namespace u16::U16_NS
