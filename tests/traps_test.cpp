// Every trap of every copy and unit, called through a slot that holds it, dies by SIGILL and
// leaves the image as it was.
#include <gtest/gtest.h>

#include <csignal>
#include <map>

#include "elf_symbols.h"
#include "harness.h"
#include "slots_reference.h"

namespace {

using namespace u16test;

class Traps : public ::testing::TestWithParam<Copy> {};

TEST_P(Traps, EveryTrapRaisesSigillAndTouchesNothing) {
    const Copy& c = GetParam();
    const auto& syms = library_symbols();
    Image img({4, 4, 1, 2, 0}, Guard::After, 2);
    const ImageDescriptor* desc = img.descriptor();
    for (ref::TableKind kind : {ref::TableKind::Plain, ref::TableKind::Transposed}) {
        const void* const* table = kind == ref::TableKind::Plain ? c.plain : c.transposed;
        // One slot per distinct trap address, which is one per reason in a correct table.
        std::map<const void*, std::size_t> firstSlot;
        for (std::size_t s = 0; s < ref::table_slots(kind); ++s)
            if (ref::slot_info(kind, s, c.isa).trap) firstSlot.emplace(table[s], s);
        EXPECT_EQ(firstSlot.size(), kind == ref::TableKind::Plain ? 8u : 13u);
        for (const auto& [fn, slot] : firstSlot) {
            const auto names = syms.names_at(reinterpret_cast<uintptr_t>(fn));
            const std::string what = (names.empty() ? std::string("?") : names[0]) + " at slot " +
                                     std::to_string(slot) + " of " + c.isa +
                                     (kind == ref::TableKind::Plain ? " plain" : " transposed");
            const auto before = img.snapshot();
            const ChildOutcome o = in_child([&] {
                using Any = void (*)(const ImageDescriptor*, __m128, __m128i);
                reinterpret_cast<Any>(const_cast<void*>(fn))(desc, _mm_set1_ps(0.5f),
                                                             _mm_setzero_si128());
            });
            EXPECT_TRUE(o.killed_by(SIGILL)) << what << ": " << o.describe();
            EXPECT_EQ(img.snapshot(), before) << what << " changed the image";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Copies, Traps, ::testing::ValuesIn(runnable_copies()),
                         copy_param_name);

}  // namespace
