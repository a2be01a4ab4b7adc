// Every slot of the six tables, resolved to a symbol name through the library's own symbol table
// and compared with the slot rule of the reference model.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <map>
#include <set>
#include <sstream>

#include "elf_symbols.h"
#include "harness.h"
#include "known_values.h"
#include "slots_reference.h"
#include "slot_cases.h"

namespace {

using u16test::Copy;
using u16test::library_symbols;
using ref::TableKind;

// Blocks whose routines are not built yet: their routine slots hold the placeholder routine,
// their illegal slots already follow the rule. Remove an entry when its routines land.
struct PendingBlock {
    TableKind kind;
    // Must equal the blockFirst that ref::slot_info reports for the block. A slot from the middle
    // of a block would match nothing.
    std::size_t first;
};
const PendingBlock kPendingBlocks[] = {
    // Span reads.
    {TableKind::Transposed, 2563},
};
constexpr const char* kPlaceholder = "__routine_not_yet_built__";

// Both the kind and the first slot must match, so an entry for the transposed table leaves a plain
// block with the same first slot fully checked.
bool pending(TableKind kind, std::size_t blockFirst) {
    for (const PendingBlock& p : kPendingBlocks)
        if (p.kind == kind && p.first == blockFirst) return true;
    return false;
}

// What one slot should hold. expected() sets at most one of the two flags, and a slot with neither
// holds a real routine.
struct Expected {
    std::string symbol;
    bool trap = false;
    bool placeholder = false;
};

Expected expected(TableKind kind, std::size_t slot, const char* isa) {
    const ref::SlotInfo info = ref::slot_info(kind, slot, isa);
    // The trap test comes first because illegal slots in a pending block already hold their real
    // trap. Only the routine slots there are expected to hold the placeholder.
    if (!info.trap && pending(kind, info.blockFirst)) return {kPlaceholder, false, true};
    return {info.symbol, info.trap, false};
}

const void* const* table_of(const Copy& c, TableKind kind) {
    return kind == TableKind::Plain ? c.plain : c.transposed;
}

const char* kind_name(TableKind kind) {
    return kind == TableKind::Plain ? "__FunctionTable_" : "__FunctionTableTransposed_";
}

// Text for failure messages: two names a and b give "a | b", and an empty list gives a visible
// marker instead of nothing.
std::string join(const std::vector<std::string>& v) {
    if (v.empty()) return "<no symbol>";
    std::string r;
    for (const auto& s : v) r += (r.empty() ? "" : " | ") + s;
    return r;
}

// The slot's code address as an integer, the form in which the symbol lookups take and return
// addresses.
uintptr_t slot_address(const Copy& c, TableKind kind, std::size_t slot) {
    return reinterpret_cast<uintptr_t>(table_of(c, kind)[slot]);
}

constexpr TableKind kKinds[] = {TableKind::Plain, TableKind::Transposed};

TEST(Tables, SymbolTableIsReadable) {
    const auto& syms = library_symbols();
    // The symbol of one table, relocated by the computed bias, must be where the dynamic linker
    // has the library's own definition.
    void* lib = dlopen(syms.path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    // With RTLD_NOLOAD, dlopen returns null unless the library is already in the process, so the
    // comparison cannot be made against a freshly loaded second instance.
    ASSERT_NE(lib, nullptr) << syms.path;
    const void* table = dlsym(lib, "__FunctionTable_SSE3");
    // Gives back the reference that dlopen added. The table pointer is only compared afterwards,
    // not read through.
    dlclose(lib);
    const auto at = syms.addresses_of("__FunctionTable_SSE3");
    // Fatal on failure, because the next line reads at[0].
    ASSERT_EQ(at.size(), 1u) << syms.path;
    // A wrong bias would shift the computed symbol addresses, and the name lookups in the tests
    // below would then mean nothing.
    EXPECT_EQ(at[0], reinterpret_cast<uintptr_t>(table));
}

TEST(Tables, OnlyTheSixTablesAreExported) {
    std::set<std::string> exported(library_symbols().exported.begin(),
                                   library_symbols().exported.end());
    const std::set<std::string> want = {
        "__FunctionTable_AVX10",           "__FunctionTable_SSE41",
        "__FunctionTable_SSE3",            "__FunctionTableTransposed_AVX10",
        "__FunctionTableTransposed_SSE41", "__FunctionTableTransposed_SSE3"};
    // Set equality fails on a missing table as well as on an extra export. Order and repeated
    // names do not matter.
    EXPECT_EQ(exported, want);
}

TEST(Tables, EverySlotHoldsTheRoutineOrTrapOfTheSlotRule) {
    const auto& syms = library_symbols();
    for (const Copy& c : u16test::all_copies())
        for (TableKind kind : kKinds) {
            std::ostringstream misses;
            int count = 0;
            for (std::size_t s = 0; s < ref::table_slots(kind); ++s) {
                const Expected want = expected(kind, s, c.isa);
                const auto names = syms.names_at(slot_address(c, kind, s));
                // Several symbols may share one address, so a single matching name is enough here.
                // DistinctRoutinesHaveDistinctAddresses is the test that rejects shared routine
                // addresses.
                bool found = false;
                for (const auto& n : names) found |= (n == want.symbol);
                if (found) continue;
                // Each miss is counted but only the first 20 are written out, so a table shifted
                // by one slot still gives a readable message.
                if (++count <= 20)
                    misses << "\n  slot " << s << ": expected " << want.symbol << ", got "
                           << join(names);
            }
            EXPECT_EQ(count, 0) << kind_name(kind) << c.isa << ": " << count
                                << " slots differ" << misses.str();
        }
}

// Checks chosen slots against names from named_slot_symbol instead of the slot rule. The rule is
// consulted here only for the block's first slot, which pending() needs.
TEST(Tables, NamedSlots) {
    const auto& syms = library_symbols();
    for (const Copy& c : u16test::all_copies())
        for (const u16test::NamedSlot& n : u16test::kNamedSlots) {
            const ref::SlotInfo info = ref::slot_info(n.kind, n.slot, c.isa);
            // The trap flag comes from the named list, so a named trap is checked even inside a
            // pending block.
            if (!n.trap && pending(n.kind, info.blockFirst)) continue;
            const auto names = syms.names_at(slot_address(c, n.kind, n.slot));
            const std::string want = u16test::named_slot_symbol(n, c.isa);
            EXPECT_TRUE(std::find(names.begin(), names.end(), want) != names.end())
                << kind_name(n.kind) << c.isa << " slot " << n.slot << ": expected " << want
                << ", got " << join(names);
        }
}

// Counts traps by the names actually found in each table, without asking the slot rule which slots
// are illegal. It therefore does not depend on expected().
TEST(Tables, TrapCountsPerReason) {
    const auto& syms = library_symbols();
    for (const Copy& c : u16test::all_copies())
        for (TableKind kind : kKinds) {
            std::map<std::string, int> got;
            for (std::size_t s = 0; s < ref::table_slots(kind); ++s)
                for (const auto& n : syms.names_at(slot_address(c, kind, s)))
                    if (n.rfind(ref::kTrapPrefix, 0) == 0) ++got[n.substr(ref::kTrapPrefix.size())];
            // Must run before the loop below, because got[t.reason] inserts a zero entry for a
            // reason that was not found and would change the size.
            EXPECT_EQ(got.size(), kind == TableKind::Plain ? 8u : 13u) << kind_name(kind) << c.isa;
            for (const u16test::TrapCount& t : u16test::kTrapCounts)
                EXPECT_EQ(got[t.reason], kind == TableKind::Plain ? t.plain : t.transposed)
                    << kind_name(kind) << c.isa << " " << t.reason;
        }
}

// A table reaches only its own copy's and unit's routines; traps are per copy and unit, so the six
// tables' trap addresses are pairwise disjoint, and within one table each reason is one address.
TEST(Tables, EachTablePointsOnlyIntoItsCopyAndUnit) {
    const auto& syms = library_symbols();
    // Declared outside the loops so that it spans all the tables. An address first seen in one
    // table is then recognised when another table reaches it.
    std::map<uintptr_t, std::string> trapOwner;  // trap address -> table that reaches it
    std::map<uintptr_t, std::string> placeholderOwner;
    for (const Copy& c : u16test::all_copies())
        for (TableKind kind : kKinds) {
            const std::string table = std::string(kind_name(kind)) + c.isa;
            // For the isa SSE3 this is "_unorm16_rgbx_SSE3" in the plain table and
            // "_transposed_unorm16_rgbx_SSE3" in the transposed one.
            const std::string suffix = std::string(kind == TableKind::Plain ? "" : "_transposed") +
                                       "_unorm16_rgbx_" + c.isa;
            std::map<std::string, std::set<uintptr_t>> trapAddresses;
            std::set<uintptr_t> placeholders;
            for (std::size_t s = 0; s < ref::table_slots(kind); ++s) {
                const uintptr_t a = slot_address(c, kind, s);
                const auto names = syms.names_at(a);
                // Fatal on failure, because names.front() on an empty list is undefined.
                ASSERT_FALSE(names.empty()) << table << " slot " << s << " points to no symbol";
                const std::string& n = names.front();
                if (n.rfind(ref::kTrapPrefix, 0) == 0) {
                    trapAddresses[n].insert(a);
                    // emplace keeps an existing entry, so "it" names the first table that reached
                    // this address. Further slots of that same table pass, while a slot of another
                    // table fails.
                    auto [it, fresh] = trapOwner.emplace(a, table);
                    EXPECT_TRUE(fresh || it->second == table)
                        << table << " slot " << s << " shares trap " << n << " with "
                        << it->second;
                } else if (n == kPlaceholder) {
                    placeholders.insert(a);
                    auto [it, fresh] = placeholderOwner.emplace(a, table);
                    EXPECT_TRUE(fresh || it->second == table)
                        << table << " slot " << s << " shares its placeholder with " << it->second;
                } else {
                    // A transposed routine's name also ends in the plain suffix, so the ending
                    // alone cannot tell the units apart. For a plain table the name must also not
                    // contain "_transposed_".
                    const bool ownUnit =
                        n.size() > suffix.size() &&
                        n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                        (kind == TableKind::Transposed ||
                         n.find("_transposed_") == std::string::npos);
                    EXPECT_TRUE(ownUnit) << table << " slot " << s << " holds " << n;
                }
            }
            for (const auto& [name, addresses] : trapAddresses)
                EXPECT_EQ(addresses.size(), 1u) << table << ": " << name << " at several addresses";
            // Zero is normal for a table without pending blocks. A table with pending blocks must
            // use one placeholder address for all of them.
            EXPECT_LE(placeholders.size(), 1u) << table;
        }
}

// Checks the pairing of names and addresses in both directions: nameAt catches two routines at one
// address, addressOf catches one routine at two. Many slots may hold the same routine, which
// passes both checks.
TEST(Tables, DistinctRoutinesHaveDistinctAddresses) {
    const auto& syms = library_symbols();
    std::map<uintptr_t, std::string> nameAt;
    std::map<std::string, uintptr_t> addressOf;
    for (const Copy& c : u16test::all_copies())
        for (TableKind kind : kKinds)
            for (std::size_t s = 0; s < ref::table_slots(kind); ++s) {
                const Expected want = expected(kind, s, c.isa);
                // Traps and the placeholder fill many slots by design and have their own checks
                // above.
                if (want.trap || want.placeholder) continue;
                const uintptr_t a = slot_address(c, kind, s);
                auto [i, freshA] = nameAt.emplace(a, want.symbol);
                EXPECT_TRUE(freshA || i->second == want.symbol)
                    << want.symbol << " and " << i->second << " share one address";
                auto [j, freshN] = addressOf.emplace(want.symbol, a);
                EXPECT_TRUE(freshN || j->second == a) << want.symbol << " at two addresses";
            }
    // Looks beyond the tables: a symbol that no slot names would still show up here if it shared a
    // routine's address.
    for (const auto& [address, name] : nameAt)
        EXPECT_EQ(syms.names_at(address).size(), 1u)
            << name << " shares its address with " << join(syms.names_at(address));
}

// Every copy has its own 8 plain-unit and 13 transposed-unit traps, and every routine of a unit
// sits in its table, with the two plain-unit routines that belong to no table as the exceptions.
TEST(Tables, SymbolTableHoldsEachCopysTrapsAndRoutines) {
    const auto& syms = library_symbols();
    // Every address held by any slot of any table. It must be complete before the symbol loops
    // below ask whether a symbol is reached.
    std::set<uintptr_t> reached;
    for (const Copy& c : u16test::all_copies())
        for (TableKind kind : kKinds)
            for (std::size_t s = 0; s < ref::table_slots(kind); ++s)
                reached.insert(slot_address(c, kind, s));

    std::map<std::string, int> trapSymbols;
    for (const auto& [name, address] : syms.byName) {
        if (name.rfind(ref::kTrapPrefix, 0) == 0) {
            // Each copy and unit defines its own trap under the same name, so a name is expected
            // to occur several times in byName.
            ++trapSymbols[name];
            EXPECT_TRUE(reached.count(address)) << name << " at 0x" << std::hex << address
                                                << " is in no table";
        }
    }
    // The reasons that occur in both units. Three copies times two units give 6 symbols for each
    // of them; the other 5 of the 13 reasons exist only in the transposed unit and give 3.
    const std::set<std::string> plainReasons = {
        "unknown_mip_mode",
        "anisotropic_mip_filtering_is_not_a_feature_of_OpenCL_1_0",
        "linear_mip_filtering_is_not_a_feature_of_OpenCL_1_0",
        "unknown_filter_mode",
        "anisotropic_filtering_is_not_a_feature_of_OpenCL_1_0",
        "unknown_address_mode",
        "clamp_repeat_must_use_normalized_coords",
        "clamp_mirrored_repeat_must_use_normalized_coords"};
    EXPECT_EQ(trapSymbols.size(), 13u);
    for (const auto& [name, n] : trapSymbols)
        EXPECT_EQ(n, plainReasons.count(name.substr(ref::kTrapPrefix.size())) ? 6 : 3) << name;

    for (const Copy& c : u16test::all_copies()) {
        const std::string isa = c.isa;
        const std::set<std::string> inNoTable = {
            "__write8_array_2d_fi_clamp_none_unorm16_rgbx_" + isa,
            "__read_2d_ff_unnormalized_linear_clamp_edge_unorm16_rgbx_" + isa};
        const std::string tail = "_unorm16_rgbx_" + isa;
        for (const auto& [name, address] : syms.byName) {
            // Keeps the names that start with two underscores and end in this copy's tail.
            // Transposed routines end in the same tail, so one pass covers both units.
            if (name.rfind("__", 0) != 0 || name.size() <= tail.size() ||
                name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
                continue;
            if (inNoTable.count(name)) {
                // Fails once one of these routines gets a slot; its entry in inNoTable must then
                // go.
                EXPECT_FALSE(reached.count(address)) << name << " should be in no table";
                continue;
            }
            EXPECT_TRUE(reached.count(address)) << name << " is in no table";
        }
        // The loop above says nothing when a symbol is absent, so the presence of this routine,
        // exactly once per copy, is checked separately.
        EXPECT_EQ(syms.addresses_of("__write8_array_2d_fi_clamp_none_unorm16_rgbx_" + isa).size(),
                  1u);
    }
}

}  // namespace
