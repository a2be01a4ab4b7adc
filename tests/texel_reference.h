// Scalar reference model of the library, written from the image-format rules rather than from the
// library's code: plain C++, no intrinsics, one function per concept, all in namespace ref. Every
// copy is compared with it bit for bit. This part: stored texels, their addresses, the read and
// write conversions and the address modes of integer-coordinate reads.
#ifndef U16_TESTS_TEXEL_REFERENCE_H
#define U16_TESTS_TEXEL_REFERENCE_H

#include <array>
#include <cstdint>
#include <optional>

namespace ref {

// ---------------------------------------------------------------------------------------------
// Stored texels and their addresses.
struct Texel {
    uint16_t r = 0, g = 0, b = 0;
    bool operator==(const Texel&) const = default;
};

// Byte offset of texel (x, y, z) from the data pointer: signed 32-bit indices, 64-bit products.
int64_t texel_offset(int32_t x, int32_t y, int32_t z, int64_t rowPitch, int64_t slicePitch);
Texel load_texel(const uint8_t* p);
void store_texel(uint8_t* p, Texel t);

// ---------------------------------------------------------------------------------------------
// Read side. Results are four 32-bit lanes as bit patterns, so floats compare bit-exactly.
using Lanes = std::array<uint32_t, 4>;

float read_scale();                 // the float nearest 1/65535
float read_channel(uint16_t v);     // v × readScale, one rounded multiplication
Lanes float_result(Texel t);        // (r, g, b) × readScale, alpha 1.0
Lanes int_result(Texel t);          // (r, g, b, 65535), same bits for signed and unsigned
Lanes border_result();              // all lanes zero, alpha included

// ---------------------------------------------------------------------------------------------
// Sampler settings. Integer-coordinate reads use the first three address modes only.
enum class Mode { None = 0, Border = 1, Edge = 2, Repeat = 3, Mirror = 4 };

// The one sampler type of the model: address mode, coordinates, filter. index() is the
// SamplerIndex of the setting; from_index decodes one of the legal settings.
struct Sampler {
    Mode mode = Mode::None;
    bool normalized = false;
    bool linear = false;
    unsigned index() const {
        return static_cast<unsigned>(mode) | (normalized ? 8u : 0u) | (linear ? 16u : 0u);
    }
    static Sampler from_index(unsigned s) {
        return {static_cast<Mode>(s & 7u), (s & 8u) != 0, (s & 16u) != 0};
    }
};

struct Index3 {
    int32_t x = 0, y = 0, z = 0;
};
// dims 2 uses x and y only (z is 0 in the result); nullopt means "outside, border colour".
std::optional<Index3> int_coord_address(Mode mode, const int32_t coord[3],
                                        const int32_t maxIndex[3], int dims);

// ---------------------------------------------------------------------------------------------
// Write side.
int32_t round_to_int32(float p);     // nearest, ties to even; NaN or out of range -> INT_MIN
uint16_t saturate_signed(int32_t v);     // 0..65535
uint16_t saturate_unsigned(uint32_t v);  // 0..65535
uint16_t write_conversion(float c);      // min(1.0, c), × 65535, round, saturate
Texel write_float(const float colour[4]);
Texel write_signed(const int32_t colour[4]);
Texel write_unsigned(const uint32_t colour[4]);

}  // namespace ref

#endif  // U16_TESTS_TEXEL_REFERENCE_H
