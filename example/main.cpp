// How a runtime uses libunorm16_rgbx: open the library, pick the instruction-set copy the
// processor can run, look up the transposed table of that copy, describe an image, and call
// table slots with the SamplerIndex of the sampler.
//
//   u16_example [LIBRARY] [--copy AVX10|SSE41|SSE3]
//
// The image is an 8x4 gradient generated below. Every result is also checked against the
// stored values, so the program exits non-zero if the library misbehaves.
//
// To show another routine family, add a function like the ones under "Demonstrations" and call
// it from main(); slot numbers and function-pointer types come from the public header.
#include <unorm16_rgbx/unorm16_rgbx.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "copies.h"  // the copies and the instructions each needs, shared with the tests

#ifndef U16_LIBRARY_PATH
#define U16_LIBRARY_PATH "libunorm16_rgbx.so"
#endif

namespace u = unorm16_rgbx;

namespace {

constexpr int kSkip = 77;

// ---- the image ------------------------------------------------------------------------------
constexpr int kWidth = 8;
constexpr int kHeight = 4;
constexpr int64_t kRowPitch = kWidth * 6 + 4;  // rows need not be packed

struct Image {
    std::vector<unsigned char> bytes = std::vector<unsigned char>(kRowPitch * kHeight, 0);
    u::ConstantBlocks constants;
    u::ImageDescriptor desc{};

    Image() {
        u::fill_constant_blocks(constants);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const uint16_t rgb[3] = {static_cast<uint16_t>(x * 65535 / (kWidth - 1)),
                                         static_cast<uint16_t>(y * 65535 / (kHeight - 1)),
                                         static_cast<uint16_t>(1000 * (x + y))};
                std::memcpy(texel(x, y), rgb, sizeof rgb);
            }
        }
        desc.maxIndex[0] = kWidth - 1;
        desc.maxIndex[1] = kHeight - 1;
        desc.maxIndex[2] = 0;
        desc.maxIndex[3] = 0;
        desc.size[0] = float(kWidth);
        desc.size[1] = float(kHeight);
        desc.size[2] = 1.0f;
        desc.size[3] = 1.0f;
        desc.rowPitch = kRowPitch;
        desc.slicePitch = kRowPitch * kHeight;
        desc.data = bytes.data();
        desc.readConstants = constants.readAnchor();
        desc.writeConstants = constants.writeAnchor();
    }
    unsigned char* texel(int x, int y) { return bytes.data() + y * kRowPitch + 6 * x; }
    void stored(int x, int y, uint16_t rgb[3]) { std::memcpy(rgb, texel(x, y), 6); }
};

// ---- the copy and its tables ----------------------------------------------------------------
struct Copy {
    std::string name;
    const void* const* plain = nullptr;       // __FunctionTable_<copy>, 1027 slots
    const void* const* transposed = nullptr;  // __FunctionTableTransposed_<copy>, 6155 slots

    template <class Fn>
    Fn at(std::size_t slot) const {
        return reinterpret_cast<Fn>(const_cast<void*>(transposed[slot]));
    }
};

// Copies are listed best first; the last (SSE3, which needs SSE2 only) runs everywhere.
bool processor_runs(const std::string& copy) {
    const u16copies::CopyInfo* c = u16copies::find_copy(copy.c_str());
    return c && c->runs_here();
}

std::string best_copy() {
    for (const u16copies::CopyInfo& c : u16copies::kCopies) {
        if (c.runs_here()) return c.isa;
    }
    return "SSE3";
}

// ---- checking -------------------------------------------------------------------------------
int failures = 0;

float as_float(uint16_t v) {
    float scale;
    const uint32_t bits = u::read_constants::kReadScaleBits;
    std::memcpy(&scale, &bits, sizeof scale);
    return float(v) * scale;  // the library multiplies by the rounded 1/65535, as here
}

void expect_pixel(const char* what, __m128 got, const float want[4]) {
    float g[4];
    _mm_storeu_ps(g, got);
    const bool ok = std::memcmp(g, want, sizeof g) == 0;
    std::printf("  %-34s (%.6f, %.6f, %.6f, %.6f)%s\n", what, g[0], g[1], g[2], g[3],
                ok ? "" : "   <-- unexpected");
    if (!ok) ++failures;
}

void expect_pixel(const char* what, __m128i got, const int32_t want[4]) {
    int32_t g[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(g), got);
    const bool ok = std::memcmp(g, want, sizeof g) == 0;
    std::printf("  %-34s (%d, %d, %d, %d)%s\n", what, g[0], g[1], g[2], g[3],
                ok ? "" : "   <-- unexpected");
    if (!ok) ++failures;
}

int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// ---- demonstrations -------------------------------------------------------------------------

// read_imagef(image, sampler, int2) with unnormalised coordinates and the nearest filter:
// block 256 of the transposed table, one slot per address mode.
void integer_coordinate_reads(const Copy& copy, Image& img) {
    std::puts("read_imagef at integer coordinates (block 256):");
    const struct {
        u::AddressMode mode;
        const char* name;
    } modes[] = {{u::kAddressClampToEdge, "clamp to edge"}, {u::kAddressClampToBorder, "clamp to border"}};
    const int coords[][2] = {{0, 0}, {7, 3}, {3, 1}, {-2, 1}, {9, 5}};
    for (const auto& m : modes) {
        const auto read = copy.at<u::ReadFloatAtIntFn>(u::transposed_slots::kRead_2d_fi +
                                                       u::sampler_index(m.mode, false, false));
        for (const auto& c : coords) {
            const bool inside = c[0] >= 0 && c[0] < kWidth && c[1] >= 0 && c[1] < kHeight;
            float want[4] = {0, 0, 0, 0};  // border colour: all four lanes zero
            if (inside || m.mode == u::kAddressClampToEdge) {
                uint16_t s[3];
                img.stored(clampi(c[0], 0, kWidth - 1), clampi(c[1], 0, kHeight - 1), s);
                want[0] = as_float(s[0]);
                want[1] = as_float(s[1]);
                want[2] = as_float(s[2]);
                want[3] = 1.0f;
            }
            char label[64];
            std::snprintf(label, sizeof label, "%s (%d, %d)", m.name, c[0], c[1]);
            expect_pixel(label, read(&img.desc, _mm_setr_epi32(c[0], c[1], 0, 0)), want);
        }
    }
}

// read_imagef(image, sampler, float2): block 512, every legal sampler setting. At a texel's
// centre the linear filter's two indices per axis coincide, so it returns that texel unblended.
void float_coordinate_reads(const Copy& copy, Image& img) {
    std::puts("read_imagef at float coordinates (block 512):");
    const struct {
        uint8_t sampler;
        const char* name;
        float x, y;
        int tx, ty;
    } cases[] = {
        {u::sampler_index(u::kAddressNone, false, false), "nearest (3.7, 1.2)", 3.7f, 1.2f, 3, 1},
        {u::sampler_index(u::kAddressClampToEdge, false, false), "nearest, edge (-4.0, 9.5)", -4.0f,
         9.5f, 0, 3},
        // SamplerIndex 26: normalised coordinates, linear filter, clamp to edge.
        {u::sampler_index(u::kAddressClampToEdge, true, true), "linear, centre of (2, 1)",
         2.5f / kWidth, 1.5f / kHeight, 2, 1},
    };
    for (const auto& c : cases) {
        const auto read = copy.at<u::ReadFloatAtFloatFn>(u::transposed_slots::kRead_2d_ff + c.sampler);
        uint16_t s[3];
        img.stored(c.tx, c.ty, s);
        const float want[4] = {as_float(s[0]), as_float(s[1]), as_float(s[2]), 1.0f};
        char label[64];
        std::snprintf(label, sizeof label, "[%3u] %s", c.sampler, c.name);
        expect_pixel(label, read(&img.desc, _mm_setr_ps(c.x, c.y, 0.0f, 0.0f)), want);
    }
}

// read_imagei(image, sampler, int2): block 2820, signed results with alpha 65535.
void signed_reads(const Copy& copy, Image& img) {
    std::puts("read_imagei at integer coordinates (block 2820), clamp to edge:");
    const auto read = copy.at<u::ReadIntAtIntFn>(u::transposed_slots::kRead_2d_ii +
                                                 u::sampler_index(u::kAddressClampToEdge, false, false));
    const int coords[][2] = {{1, 2}, {6, 0}, {12, -4}};
    for (const auto& c : coords) {
        uint16_t s[3];
        img.stored(clampi(c[0], 0, kWidth - 1), clampi(c[1], 0, kHeight - 1), s);
        const int32_t want[4] = {s[0], s[1], s[2], 65535};
        char label[64];
        std::snprintf(label, sizeof label, "(%d, %d)", c[0], c[1]);
        expect_pixel(label, read(&img.desc, _mm_setr_epi32(c[0], c[1], 0, 0)), want);
    }
}

// write_imagef(image, int2, float4): slot 2560. Clamps to [0, 1], scales by 65535 and rounds
// to nearest even; the fourth channel is not stored.
void float_writes(const Copy& copy, Image& img) {
    std::puts("write_imagef (slot 2560), then read back:");
    const auto write = copy.at<u::WriteFloatFn>(u::transposed_slots::kWrite_2d_f);
    const auto read = copy.at<u::ReadFloatAtIntFn>(u::transposed_slots::kRead_2d_fi +
                                                   u::sampler_index(u::kAddressNone, false, false));
    const struct {
        int x, y;
        float colour[4];
        uint16_t stored[3];
    } cases[] = {
        {3, 2, {0.25f, 0.5f, 1.0f, 0.0f}, {16384, 32768, 65535}},  // 16383.75, 32767.5 (even)
        {0, 0, {-1.0f, 2.0f, 0.0001f, 7.0f}, {0, 65535, 7}},       // clamped; 6.5535 -> 7
        {7, 3, {1.0f / 3.0f, 0.75f, 0.999f, 1.0f}, {21845, 49151, 65469}},
    };
    for (const auto& c : cases) {
        write(&img.desc, _mm_loadu_ps(c.colour), _mm_setr_epi32(c.x, c.y, 0, 0));
        uint16_t s[3];
        img.stored(c.x, c.y, s);
        const bool ok = std::memcmp(s, c.stored, sizeof s) == 0;
        std::printf("  wrote (%g, %g, %g, %g) at (%d, %d): stored %u %u %u%s\n", c.colour[0],
                    c.colour[1], c.colour[2], c.colour[3], c.x, c.y, s[0], s[1], s[2],
                    ok ? "" : "   <-- unexpected");
        if (!ok) ++failures;
        const float want[4] = {as_float(c.stored[0]), as_float(c.stored[1]),
                               as_float(c.stored[2]), 1.0f};
        expect_pixel("  read back", read(&img.desc, _mm_setr_epi32(c.x, c.y, 0, 0)), want);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = U16_LIBRARY_PATH;
    std::string wanted;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--copy" && i + 1 < argc) {
            wanted = argv[++i];
        } else if (arg == "-h" || arg == "--help") {
            std::printf("usage: %s [LIBRARY] [--copy AVX10|SSE41|SSE3]\n", argv[0]);
            return 0;
        } else {
            path = argv[i];
        }
    }
    if (!wanted.empty() && !u16copies::find_copy(wanted.c_str())) {
        std::fprintf(stderr, "unknown copy %s\n", wanted.c_str());
        return 2;
    }
    if (!wanted.empty() && !processor_runs(wanted)) {
        std::printf("this processor cannot run the %s copy\n", wanted.c_str());
        return kSkip;
    }

    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        std::fprintf(stderr, "dlopen(%s): %s\n", path, dlerror());
        return 2;
    }
    Copy copy;
    copy.name = wanted.empty() ? best_copy() : wanted;
    const std::string plain_name = "__FunctionTable_" + copy.name;
    const std::string transposed_name = "__FunctionTableTransposed_" + copy.name;
    copy.plain = static_cast<const void* const*>(dlsym(lib, plain_name.c_str()));
    copy.transposed = static_cast<const void* const*>(dlsym(lib, transposed_name.c_str()));
    if (copy.plain == nullptr || copy.transposed == nullptr) {
        std::fprintf(stderr, "%s does not export the %s tables\n", path, copy.name.c_str());
        return 2;
    }
    std::printf("%s: using the %s copy (%s)\n", path, copy.name.c_str(), transposed_name.c_str());

    Image img;
    integer_coordinate_reads(copy, img);
    float_coordinate_reads(copy, img);
    signed_reads(copy, img);
    float_writes(copy, img);

    dlclose(lib);
    if (failures) {
        std::printf("%d unexpected result(s)\n", failures);
        return 1;
    }
    std::puts("all results as expected");
    return 0;
}
