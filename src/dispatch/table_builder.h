// Machinery shared by the two table units of a copy. Before including it a unit defines
// U16_UNIT (the symbol word of its routines, "" or "_transposed") and U16_TRAP_IN_UNIT(plain),
// which says whether a trap reason exists in the unit.
//
// The unit sees each routine only as an opaque symbol: the table stores addresses, and the
// routine families compile their real signatures elsewhere.
#pragma once

#include <cstddef>

#include "common/copy.h"
#include "dispatch/built.h"
#include "dispatch/slot_rule.h"

namespace u16::U16_NS::tables {

using Fn = void (*)();
using dispatch::Entry;
using dispatch::Kind;
using dispatch::Trap;

// Every trap sets up the standard frame and raises the invalid-opcode fault; it reads no argument
// and touches nothing. Each unit of each copy has its own, with the same names.
// Placeholder for the routine slots of families not built yet.
__attribute__((naked, used)) static void not_built() asm("__routine_not_yet_built__");
void not_built() { __asm__ volatile("push %rbp\n\tmov %rsp, %rbp\n\tud2"); }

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
            return &not_built;
    }
}

// ---- opaque routine declarations and per-block lookup by SamplerIndex ----
#define U16_DECL(words, s, stem, flag) \
    U16_WHEN(flag, __attribute__((visibility("hidden"))) void stem##_##words() asm(U16_SYM(#stem "_" #words U16_UNIT));)
#define U16_CASE(words, s, stem, flag) U16_WHEN(flag, case s: return &stem##_##words;)

#define U16_FULL_BLOCK(stem, nearest_flag, linear_flag)                           \
    U16_NEAREST_SAMPLERS(U16_DECL, stem, nearest_flag)                            \
    U16_LINEAR_SAMPLERS(U16_DECL, stem, linear_flag)                              \
    constexpr Fn block_##stem(unsigned s) {                                       \
        switch (s) {                                                              \
            U16_NEAREST_SAMPLERS(U16_CASE, stem, nearest_flag)                    \
            U16_LINEAR_SAMPLERS(U16_CASE, stem, linear_flag)                      \
            default: return &not_built;                                           \
        }                                                                         \
    }

#define U16_NEAREST_BLOCK(stem, flag)                                             \
    U16_NEAREST_SAMPLERS(U16_DECL, stem, flag)                                    \
    constexpr Fn block_##stem(unsigned s) {                                       \
        switch (s) {                                                              \
            U16_NEAREST_SAMPLERS(U16_CASE, stem, flag)                            \
            default: return &not_built;                                           \
        }                                                                         \
    }

#define U16_INT_BLOCK(stem, flag)                                                 \
    U16_INT_COORD_MODES(U16_DECL, stem, flag)                                     \
    constexpr Fn block_##stem(unsigned s) {                                       \
        switch (s) {                                                              \
            U16_INT_COORD_MODES(U16_CASE, stem, flag)                             \
            default: return &not_built;                                           \
        }                                                                         \
    }

// A single slot's routine, or the placeholder while its family is not built.
#define U16_SINGLE(stem, flag)                                                                 \
    U16_WHEN(flag, __attribute__((visibility("hidden"))) void stem() asm(U16_SYM(#stem U16_UNIT));) \
    constexpr Fn single_##stem() { return U16_CAT(U16_SINGLE_PICK_, flag)(stem); }
#define U16_SINGLE_PICK_1(stem) &stem
#define U16_SINGLE_PICK_0(stem) &not_built

struct Block {
    unsigned first;
    Kind kind;
    uint8_t quirks;
    Fn (*routine)(unsigned s);
};
struct Single {
    unsigned slot;
    Fn routine;
};

template <std::size_t N>
struct Table {
    Fn slots[N];
};

void slot_left_empty();

template <std::size_t N, std::size_t NB, std::size_t NS>
constexpr Table<N> build(const Block (&blocks)[NB], const Single (&singles)[NS]) {
    Table<N> t{};
    bool filled[N]{};
    for (const Block& b : blocks) {
        for (unsigned s = 0; s < 256; ++s) {
            const Entry e = dispatch::decide(b.kind, b.quirks, s);
            t.slots[b.first + s] = e.isTrap ? trap_fn(e.trap) : b.routine(s);
            filled[b.first + s] = true;
        }
    }
    for (const Single& s : singles) {
        t.slots[s.slot] = s.routine;
        filled[s.slot] = true;
    }
    for (bool f : filled) {
        if (!f) slot_left_empty();  // not a constant expression: a gap in the layout fails the build
    }
    return t;
}

}  // namespace u16::U16_NS::tables
