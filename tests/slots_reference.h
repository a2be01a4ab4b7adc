// Reference of the slot rule: which routine or trap every slot of both table kinds holds, from the
// table layouts and the rule's rows. Part of the reference model (namespace ref).
#ifndef U16_TESTS_SLOTS_REFERENCE_H
#define U16_TESTS_SLOTS_REFERENCE_H

#include <cstddef>
#include <string>
#include <string_view>

namespace ref {

enum class TableKind { Plain, Transposed };
enum class BlockKind { Full, NearestOnly, IntCoord, Single };

std::size_t table_slots(TableKind kind);

struct SlotInfo {
    std::size_t blockFirst = 0;  // first slot of the block (the slot itself for single slots)
    BlockKind blockKind = BlockKind::Single;
    bool trap = false;
    std::string symbol;          // full symbol name, ISA suffix included for routines
};
SlotInfo slot_info(TableKind kind, std::size_t slot, std::string_view isa);

constexpr std::string_view kTrapPrefix = "__illegal_sampler_mode__";

}  // namespace ref

#endif  // U16_TESTS_SLOTS_REFERENCE_H
