// Machinery shared by the two table units of a copy. Before including it a unit defines
// U16_UNIT (the name word of its routines: nothing, or _transposed) and U16_TRAP_IN_UNIT(plain),
// which says whether a trap reason exists in the unit.
//
// The unit sees each routine only as an opaque symbol: the table stores addresses, and the
// routine families compile their real signatures elsewhere.
#pragma once

#include <cstddef>

#include <unorm16_rgbx/unorm16_rgbx.h>

#include "common/copy.h"
#include "dispatch/slot_rule.h"
#include "entry/names.h"

namespace u16::U16_NS::tables {

using Fn = void (*)();
using unorm16_rgbx::kBlockSlots;
using dispatch::Entry;
using dispatch::Kind;
using dispatch::Trap;

// Every trap sets up the standard frame and raises the invalid-opcode fault; it reads no argument
// and touches nothing. Each unit of each copy has its own, with the same names.
// A slot left without a routine: not a constant expression, so it fails the build.
Fn no_routine_built();

#define U16_TRAP_DEF(reason, plain)                                                            \
    U16_WHEN(U16_TRAP_IN_UNIT(plain),                                                          \
             __attribute__((naked, used)) static void trap_##reason()                          \
                 asm("__illegal_sampler_mode__" #reason);                                      \
             void trap_##reason() { __asm__ volatile("push %rbp\n\tmov %rsp, %rbp\n\tud2"); })
U16_TRAP_REASONS(U16_TRAP_DEF)
#undef U16_TRAP_DEF

constexpr Fn trap_fn(Trap t) {
    switch (t) {
#define U16_TRAP_CASE(reason, plain) U16_WHEN(U16_TRAP_IN_UNIT(plain), case Trap::reason: return &trap_##reason;)
        U16_TRAP_REASONS(U16_TRAP_CASE)
#undef U16_TRAP_CASE
        default:
            return no_routine_built();
    }
}

// ---- opaque routine declarations and per-block lookup by SamplerIndex ----
// The routine of setting s of block `stem` in this unit, spelled as its definition spells it.
#define U16_ROUTINE_NAME(words, stem) U16_NAME(stem, words, U16_UNIT)
#define U16_DECL(words, s, stem)                                                           \
    __attribute__((visibility("hidden"))) void U16_ROUTINE_NAME(words, stem)()               \
        asm(U16_SYMBOL(U16_ROUTINE_NAME(words, stem)));
#define U16_CASE(words, s, stem) case s: return &U16_ROUTINE_NAME(words, stem);

// block_<stem>(s): the routine of setting s, or `fallback(s)` for a setting the block leaves to
// another (the block a 1D image borrows from), or none.
#define U16_BLOCK_LOOKUP(stem, fallback, ...)                                     \
    constexpr Fn block_##stem(unsigned s) {                                       \
        switch (s) {                                                              \
            __VA_ARGS__                                                           \
            default: return fallback(s);                                          \
        }                                                                         \
    }
// Only legal settings ask for a routine; one the block's list leaves out fails the build.
// (Settings past a block never ask; the test keeps the function a possible constant expression.)
constexpr Fn no_routine(unsigned s) { return s < kBlockSlots ? no_routine_built() : nullptr; }

#define U16_FULL_BLOCK(stem)                                                      \
    U16_FULL_SAMPLERS(U16_DECL, stem)                                             \
    U16_BLOCK_LOOKUP(stem, no_routine, U16_FULL_SAMPLERS(U16_CASE, stem))

#define U16_NEAREST_BLOCK(stem)                                                   \
    U16_NEAREST_SAMPLERS(U16_DECL, stem)                                          \
    U16_BLOCK_LOOKUP(stem, no_routine, U16_NEAREST_SAMPLERS(U16_CASE, stem))

#define U16_INT_BLOCK(stem)                                                       \
    U16_INT_COORD_MODES(U16_DECL, stem)                                           \
    U16_BLOCK_LOOKUP(stem, no_routine, U16_INT_COORD_MODES(U16_CASE, stem))

// A 1D block: its own routines for the 1D clamp-to-border settings, the borrowed block's others.
#define U16_1D_BLOCK(stem, borrowed)                                              \
    U16_1D_BORDER_SAMPLERS(U16_DECL, stem)                                        \
    U16_BLOCK_LOOKUP(stem, block_##borrowed, U16_1D_BORDER_SAMPLERS(U16_CASE, stem))

// A single slot's routine.
#define U16_SINGLE(name)                                                                       \
    __attribute__((visibility("hidden"))) void U16_CAT(name, U16_UNIT)()                       \
        asm(U16_SYMBOL(U16_CAT(name, U16_UNIT)));                                              \
    constexpr Fn single_##name() { return &U16_CAT(name, U16_UNIT); }

struct Block {
    std::size_t first;
    Kind kind;
    uint8_t quirks;
    Fn (*routine)(unsigned s);
};
struct Single {
    std::size_t slot;
    Fn routine;
};

template <std::size_t N>
struct Table {
    Fn slots[N];
};

// Neither is a constant expression: calling one while building a table fails the build.
void slot_left_empty();
void slot_filled_twice();

template <std::size_t N>
constexpr void fill(Table<N>& t, bool (&filled)[N], std::size_t slot, Fn routine) {
    if (slot >= N || filled[slot]) slot_filled_twice();  // overlapping or out-of-range layout
    t.slots[slot] = routine;
    filled[slot] = true;
}

template <std::size_t N, std::size_t NB, std::size_t NS>
constexpr Table<N> build(const Block (&blocks)[NB], const Single (&singles)[NS]) {
    Table<N> t{};
    bool filled[N]{};
    for (const Block& b : blocks) {
        for (unsigned s = 0; s < kBlockSlots; ++s) {
            const Entry e = dispatch::decide(b.kind, b.quirks, s);
            fill(t, filled, b.first + s, e.isTrap ? trap_fn(e.trap) : b.routine(s));
        }
    }
    for (const Single& s : singles) fill(t, filled, s.slot, s.routine);
    for (bool f : filled) {
        if (!f) slot_left_empty();  // a gap in the layout
    }
    return t;
}

}  // namespace u16::U16_NS::tables
