// Scalar reference of the span reads into channel planes: element n of the four arrays is the
// element n that the span reads into whole pixels give (span_plain_reference.h), channel by
// channel, except where the planes family takes its own steps: the nearest row run, which adds
// 4.0 to its coordinates and decides its interior length up front, and the sliding row loops of
// whole steps +1 and -1, which also write the group one past the interior. Plain C++, no
// intrinsics.
#ifndef U16_TESTS_SPAN_PLANES_REFERENCE_H
#define U16_TESTS_SPAN_PLANES_REFERENCE_H

#include "span_plain_reference.h"

namespace ref {

// samplerIndex: one of the sixteen legal settings. pixels[n] holds (R[n], G[n], B[n], A[n]).
SpanResult span_planes(unsigned samplerIndex, const SpanImage& image, const SpanRequest& request);

}  // namespace ref

#endif  // U16_TESTS_SPAN_PLANES_REFERENCE_H
