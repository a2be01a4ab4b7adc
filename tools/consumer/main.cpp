// Links against the installed libunorm16_rgbx, checks that the tables are there, and converts
// one colour through the baseline copy's convert_pixel slot (every x86-64 processor runs it).
#include <unorm16_rgbx/unorm16_rgbx.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace u = unorm16_rgbx;

int main() {
    const void* const* tables[] = {__FunctionTable_AVX10, __FunctionTable_SSE41, __FunctionTable_SSE3,
                                   __FunctionTableTransposed_AVX10, __FunctionTableTransposed_SSE41,
                                   __FunctionTableTransposed_SSE3};
    for (const void* const* t : tables) {
        if (t[0] == nullptr) {
            std::puts("a table has an empty first slot");
            return 1;
        }
    }
    const void* slot = __FunctionTableTransposed_SSE3[u::transposed_slots::kConvertPixel];
    if (slot == nullptr) {
        std::puts("convert_pixel slot is empty");
        return 1;
    }

    // The routine, not the table: a program that names a table directly may get a copy of it
    // in its own data (a copy relocation), but the addresses in it point into the library.
    Dl_info info{};
    if (dladdr(slot, &info) == 0 || info.dli_fname == nullptr) {
        std::puts("dladdr found no library for the routine");
        return 1;
    }
    std::printf("loaded from %s\n", info.dli_fname);

    static u::ConstantBlocks blocks;
    u::fill_constant_blocks(blocks);
    const float colour[4] = {1.0f, 0.5f, 0.0f, 0.25f};
    unsigned char texel[8];
    std::memset(texel, 0xAB, sizeof texel);
    reinterpret_cast<u::ConvertPixelFn>(slot)(colour, texel, blocks.writeAnchor());
    uint16_t rgb[3];
    std::memcpy(rgb, texel, sizeof rgb);
    std::printf("convert_pixel(1.0, 0.5, 0.0) -> %u %u %u\n", rgb[0], rgb[1], rgb[2]);
    // 0.5 * 65535 = 32767.5 rounds to the even 32768; bytes past the texel stay untouched.
    if (rgb[0] != 65535 || rgb[1] != 32768 || rgb[2] != 0 || texel[6] != 0xAB || texel[7] != 0xAB) {
        std::puts("unexpected stored pixel");
        return 1;
    }
    return 0;
}
