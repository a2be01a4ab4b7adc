/*
 * Computes in plain scalar code what a single texel access must give. A read takes its indices
 * from int_coord_address, finds the bytes with texel_offset and load_texel, and ends in
 * float_result or int_result, or in border_result when there is no address. A write narrows each
 * channel through the conversion and saturation functions, and store_texel lays out the bytes. The
 * functions keep no state, so callers may combine them freely.
 */
#include "texel_reference.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace ref {

// ---------------------------------------------------------------------------------------------
int64_t texel_offset(int32_t x, int32_t y, int32_t z, int64_t rowPitch, int64_t slicePitch) {
    // A texel is three 16-bit channels, 6 bytes. With a row pitch of 48, texel (2, 3, 0) lies at 3
    // * 48 + 2 * 6 = 156.
    return int64_t{z} * slicePitch + int64_t{y} * rowPitch + int64_t{6} * int64_t{x};
}

Texel load_texel(const uint8_t* p) {
    // Built from single bytes, low byte first, so p needs no alignment.
    auto u16 = [](const uint8_t* q) { return static_cast<uint16_t>(q[0] | (q[1] << 8)); };
    return Texel{u16(p), u16(p + 2), u16(p + 4)};
}

void store_texel(uint8_t* p, Texel t) {
    const uint16_t v[3] = {t.r, t.g, t.b};
    for (int c = 0; c < 3; ++c) {
        p[2 * c] = static_cast<uint8_t>(v[c] & 0xFF);
        p[2 * c + 1] = static_cast<uint8_t>(v[c] >> 8);
    }
}

// ---------------------------------------------------------------------------------------------
float read_scale() { return std::bit_cast<float>(uint32_t{0x37800080}); }

float read_channel(uint16_t v) {
    const float stored = static_cast<float>(v);  // exact
    // 65535 still gives exactly 1.0, because the product falls short of it by far less than half a
    // float step. A division could differ in the last bit for other values.
    return stored * read_scale();
}

Lanes float_result(Texel t) {
    return {std::bit_cast<uint32_t>(read_channel(t.r)), std::bit_cast<uint32_t>(read_channel(t.g)),
            std::bit_cast<uint32_t>(read_channel(t.b)), std::bit_cast<uint32_t>(1.0f)};
}

Lanes int_result(Texel t) { return {t.r, t.g, t.b, 65535u}; }

Lanes border_result() { return {0, 0, 0, 0}; }

std::optional<Index3> int_coord_address(Mode mode, const int32_t coord[3],
                                        const int32_t maxIndex[3], int dims) {
    int32_t c[3] = {coord[0], coord[1], dims == 3 ? coord[2] : 0};
    for (int k = 0; k < dims; ++k) {
        switch (mode) {
        case Mode::None:
            break;
        case Mode::Border:
            // maxIndex is the last valid index, not the size, so an index equal to it is inside.
            if (c[k] < 0 || c[k] > maxIndex[k]) return std::nullopt;
            break;
        case Mode::Edge:
            if (c[k] > maxIndex[k]) c[k] = maxIndex[k];
            if (c[k] < 0) c[k] = 0;
            break;
        case Mode::Repeat:
        case Mode::Mirror:
            std::abort();  // integer coordinates have no such setting
        }
    }
    return Index3{c[0], c[1], c[2]};
}

// ---------------------------------------------------------------------------------------------
int32_t round_to_int32(float p) {
    // Must precede the cast, which is undefined for values outside int32. The upper bound is 2^31
    // because INT_MAX has no exact float.
    if (std::isnan(p) || p >= 2147483648.0f || p < -2147483648.0f) return INT_MIN;
    const double v = p;
    double lower = std::floor(v);
    const double frac = v - lower;
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -1.5 gives -2. Comparing fmod
    // with zero also works for negative odd values, where it returns -1.
    if (frac > 0.5 || (frac == 0.5 && std::fmod(lower, 2.0) != 0.0)) lower += 1.0;
    return static_cast<int32_t>(lower);
}

uint16_t saturate_signed(int32_t v) {
    if (v < 0) return 0;
    if (v > 65535) return 65535;
    return static_cast<uint16_t>(v);
}

// The bits 0xFFFFFFFF give 65535 here, but 0 in saturate_signed, where they mean -1.
uint16_t saturate_unsigned(uint32_t v) { return v > 65535u ? 65535 : static_cast<uint16_t>(v); }

uint16_t write_conversion(float c) {
    const float upper = 1.0f;
    const float scale = 65535.0f;
    // The smaller of the clamp and the channel, a NaN channel staying NaN.
    const float m = std::isnan(c) ? c : (c < upper ? c : upper);
    const float p = m * scale;
    // NaN and large negative products arrive as INT_MIN and so store 0. A channel of 0.5 gives
    // 32767.5, which rounds to 32768.
    return saturate_signed(round_to_int32(p));
}

// colour[3] is ignored, since a stored texel has no alpha.
Texel write_float(const float colour[4]) {
    return {write_conversion(colour[0]), write_conversion(colour[1]), write_conversion(colour[2])};
}

Texel write_signed(const int32_t colour[4]) {
    return {saturate_signed(colour[0]), saturate_signed(colour[1]), saturate_signed(colour[2])};
}

Texel write_unsigned(const uint32_t colour[4]) {
    return {saturate_unsigned(colour[0]), saturate_unsigned(colour[1]),
            saturate_unsigned(colour[2])};
}

}  // namespace ref
