// The contract between the span drivers (sampling.h, nearest.h, linear.h, read.h) and a layout,
// the one place that knows where a group's output goes: WholePixels (pixels.h) and ChannelPlanes
// (planes.h). Group g holds elements 4g .. 4g + 3; a call owns the output of groups
// [0, groups) and no hook writes outside the groups it is given. A hook reads only the
// descriptor, the constant blocks and the texels named below.
#pragma once

#include <immintrin.h>

#include <concepts>
#include <cstdint>

#include "common/records.h"
#include "fetch/frame.h"
#include "span/walk.h"

namespace u16::U16_NS::span {

template <class L, InteriorForm... F>
concept InteriorsIn = requires(const L& out, const ImageDescriptor* d, const Interior& in) {
    (out.template interior<F, Mode::Edge>(d, in), ...);
    (out.template interior<F, Mode::Border>(d, in), ...);
};

template <class L>
concept SpanLayout =
    requires(const L& out, const ImageDescriptor* d, uint64_t g, const Quad& q, __m128 pixel, uintptr_t a,
             const RowPair& rows, int32_t dx, int64_t width, int64_t (*column)(uint64_t)) {
        // The orientation store takes from the four-lane core: planes (r, g, b, a of four
        // elements) where true, four whole pixels where false.
        { L::kTransposed } -> std::convertible_to<bool>;
        // How the nearest row run forms x (walk.h, RowX); the layout's results follow that form.
        { L::kNearestRowX } -> std::convertible_to<RowX>;
        // store(g, q): group g from q; writes group g's output alone.
        out.store(g, q);
        // fill(g0, g1, pixel): the pixel in every element of groups [g0, g1), nothing where
        // g0 >= g1; writes those groups alone, reads nothing.
        out.fill(g, g, pixel);
        // zero(g0, g1): +0.0 in every channel of groups [g0, g1), as fill with a zero pixel.
        out.zero(g, g);
        // fill_border(groups): the border colour, +0.0 in every channel, in groups [0, groups),
        // the whole output of the call; reads nothing.
        out.fill_border(g);
        // store_runs(d, g, a, n): groups [g, g + n) from runs of four consecutive texels, group
        // g + k from the 24 bytes at a + 24 k, scaled, alpha 1.0; reads exactly those bytes and
        // writes those groups alone.
        out.store_runs(d, g, a, g);
        // writes_past_interior<M>(rows, exactX, dx, begin, end, G, width, column): whether the
        // loops of a row run's interior, groups [begin, end) of G, also write group end (column(g)
        // is lane 0's first column in group g); interior then runs to end + 1. Decides from its
        // arguments alone. A layout that says yes reads no texel past the row for that group.
        {
            L::template writes_past_interior<Mode::Edge>(rows, false, dx, g, g, g, width, column)
        } -> std::same_as<bool>;
        {
            L::template writes_past_interior<Mode::Border>(rows, false, dx, g, g, g, width, column)
        } -> std::same_as<bool>;
    } &&
    // interior<F, M>(d, in): groups [in.g0, in.g1) of a whole-texel interior in the form F under
    // the address mode M, every lane blended with the weights in.wx and in.wy on the rows in.rows
    // names; reads only texels inside the image that those lanes blend (at in.p + k x
    // in.stride, and one pitch below for a second row) and writes those groups alone.
    InteriorsIn<L, InteriorForm::Run, InteriorForm::RunLeftward, InteriorForm::Texel, InteriorForm::Slide,
                InteriorForm::SlideLeftward, InteriorForm::Pair>;

}  // namespace u16::U16_NS::span
