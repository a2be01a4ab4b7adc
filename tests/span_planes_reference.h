// Scalar reference of the span reads into channel planes: which role each group of four elements
// takes and the value it gets there. Plain C++, no intrinsics; built on the references of the
// one-work-item linear reads and of the four-lane reads.
#ifndef U16_TESTS_SPAN_PLANES_REFERENCE_H
#define U16_TESTS_SPAN_PLANES_REFERENCE_H

#include <cstdint>
#include <string>
#include <vector>

#include "lanes_reference.h"
#include "texel_reference.h"

namespace ref {

// What produced a group.
enum class SpanRole {
    Walk,      // the four-lane read of the member's setting, at the walk's coordinates
    Border,    // (0, 0, 0, 0) without a read: whole-span fills, zero runs, zero groups
    Edge,      // one one-pixel read, replicated (EdgeRun, zero step)
    Crossing,  // the four-lane read at the integer element index of a whole-step path
    Gather,    // the four-lane read's gather arithmetic, inline (general path, fixed-row interior)
    Interior,  // whole-step interior: constant weights, integer columns and rows
};
const char* span_role_name(SpanRole r);

struct SpanRequest {
    float origin[4] = {0, 0, 0, 0};
    float step[4] = {0, 0, 0, 0};
    int32_t start = 0;
    uint64_t count = 0;
};

struct SpanImage {
    Image2 image;
    float size[4] = {1, 1, 0, 0};  // the descriptor's size lanes
};

struct SpanResult {
    std::vector<Lanes> pixel;  // element n: (r, g, b, a) bits; 4 x groups elements
    std::vector<SpanRole> role;  // per group
    std::string path;            // the path the call took
};

// samplerIndex: one of the sixteen legal settings.
SpanResult span_planes(unsigned samplerIndex, const SpanImage& image, const SpanRequest& req);

}  // namespace ref

#endif  // U16_TESTS_SPAN_PLANES_REFERENCE_H
