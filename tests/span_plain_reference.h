// Scalar reference of the span reads into whole pixels: the path a span takes, the role of every
// group on it (four-lane read, one-pixel read, zeros, inline gather, row run, whole-texel
// interior) and every element's colour. Plain C++, no intrinsics; built on the four-lane and
// one-work-item references.
#ifndef U16_TESTS_SPAN_PLAIN_REFERENCE_H
#define U16_TESTS_SPAN_PLAIN_REFERENCE_H

#include <cstdint>
#include <vector>

#include "texel_reference.h"

namespace ref {

struct SpanImage {
    const uint8_t* data = nullptr;  // texel (0, 0)
    int64_t pitch = 0;
    int32_t width = 1, height = 1;
};

struct SpanRequest {
    float x0 = 0, y0 = 0, dx = 0, dy = 0;
    int32_t start = 0;
    uint64_t count = 0;
};

// How a group's four pixels come about.
enum class SpanRole : uint8_t {
    FourLane,  // the four-lane read of the setting at the group's coordinates
    OnePixel,  // the one-pixel clamp-to-edge read (or the single sample), replicated
    Zero,      // (0, 0, 0, 0), nothing read
    Gather,    // the four-lane read's gather computation, without its row fast paths
    RowRun,    // nearest row run: texels stepped from the first interior texel
    Interior,  // whole-texel interior: the origin's weights for every element
};
const char* span_role_name(SpanRole r);

enum class SpanPath {
    SamplingLoop, NearestGeneral, NearestBorder, NearestRowRun,
    Outside, General, Fractional, RowRun, Diagonal, Single,
};
const char* span_path_name(SpanPath p);

struct SpanResult {
    SpanPath path = SpanPath::SamplingLoop;
    std::vector<Lanes> pixels;     // 4 per group
    std::vector<SpanRole> roles;   // 1 per group
};

// samplerIndex: one of the sixteen legal settings of a full sampler block.
SpanResult span_read(unsigned samplerIndex, const SpanImage& image, const SpanRequest& request);

}  // namespace ref

#endif  // U16_TESTS_SPAN_PLAIN_REFERENCE_H
