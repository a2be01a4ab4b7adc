// Which routine families the library holds so far. A family that is not built yet leaves its
// routine slots on a placeholder trap; its illegal slots already follow the slot rule.
#pragma once

#define U16_BUILT_NEAREST 1        // one-work-item nearest reads, integer-coordinate array reads
#define U16_BUILT_LINEAR 1         // one-work-item linear reads
#define U16_BUILT_LANES_2D 1       // four- and eight-lane 2D reads
#define U16_BUILT_LANES_3D 1       // four-lane 3D reads
#define U16_BUILT_SPAN_PLAIN 1     // span reads into whole pixels
#define U16_BUILT_SPAN_PLANES 0    // span reads into channel arrays
