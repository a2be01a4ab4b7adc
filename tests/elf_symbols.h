// The library's own symbol table: every routine and trap keeps its name as a local symbol, so the
// tests can tell which routine a table slot points to without trusting anything the library says.
#ifndef U16_TESTS_ELF_SYMBOLS_H
#define U16_TESTS_ELF_SYMBOLS_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace u16test {

struct LibrarySymbols {
    std::string path;      // the loaded .so file
    uintptr_t bias = 0;    // load bias: run-time address = bias + st_value
    // Every defined function-like symbol of .symtab, by run-time address (several names may share
    // an address).
    std::multimap<uintptr_t, std::string> byAddress;
    std::multimap<std::string, uintptr_t> byName;
    // Defined global or weak symbols of .dynsym: what the library exports.
    std::vector<std::string> exported;

    std::vector<std::string> names_at(uintptr_t address) const;
    std::vector<uintptr_t> addresses_of(const std::string& name) const;
};

// Reads the symbol tables of the file that holds the tables (once per process).
const LibrarySymbols& library_symbols();

}  // namespace u16test

#endif  // U16_TESTS_ELF_SYMBOLS_H
