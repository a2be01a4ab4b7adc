/*
 * Maps the names in the library's ELF file to the addresses they have in this process. load()
 * finds the file through a table slot, reads it whole, works out the load bias and walks the
 * section headers: .symtab entries fill the two address maps, .dynsym names the export list.
 * library_symbols() keeps one result for the process, which names_at() and addresses_of() search
 * in either direction.
 */
#include "elf_symbols.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <unorm16_rgbx/unorm16_rgbx.h>

namespace u16test {

std::vector<std::string> LibrarySymbols::names_at(uintptr_t address) const {
    std::vector<std::string> r;
    auto [lo, hi] = byAddress.equal_range(address);
    for (auto it = lo; it != hi; ++it) r.push_back(it->second);
    return r;
}

std::vector<uintptr_t> LibrarySymbols::addresses_of(const std::string& name) const {
    std::vector<uintptr_t> r;
    auto [lo, hi] = byName.equal_range(name);
    for (auto it = lo; it != hi; ++it) r.push_back(it->second);
    return r;
}

namespace {

template <class T>
const T* at(const std::vector<char>& file, uint64_t offset, uint64_t count = 1) {
    // The offset is tested first, so the subtraction cannot wrap. A 64-byte header at offset 0 of
    // a 40-byte file fails on 64 > 40.
    if (offset > file.size() || count * sizeof(T) > file.size() - offset)
        throw std::runtime_error("ELF structure runs past the end of the file");
    return reinterpret_cast<const T*>(file.data() + offset);
}

LibrarySymbols load() {
    // The test program may hold a copy of the table itself (copy relocation), so ask for the
    // object that holds the code a slot points to.
    Dl_info info;
    if (dladdr(__FunctionTable_SSE3[0], &info) == 0 || !info.dli_fname)
        throw std::runtime_error("dladdr found no object for the table routines");
    LibrarySymbols syms;
    syms.path = info.dli_fname;

    std::ifstream in(syms.path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + syms.path);
    std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    const auto* eh = at<Elf64_Ehdr>(file, 0);
    if (std::memcmp(eh->e_ident, ELFMAG, SELFMAG) != 0 || eh->e_ident[EI_CLASS] != ELFCLASS64)
        throw std::runtime_error(syms.path + " is not an ELF64 file");

    // dli_fbase is where the lowest loaded page sits; symbol values are relative to vaddr 0.
    const auto* ph = at<Elf64_Phdr>(file, eh->e_phoff, eh->e_phnum);
    uint64_t lowest = UINT64_MAX;
    for (int i = 0; i < eh->e_phnum; ++i)
        if (ph[i].p_type == PT_LOAD && ph[i].p_vaddr < lowest) lowest = ph[i].p_vaddr;
    // Rounds down to a 4 KiB page: a lowest p_vaddr of 0x1234 becomes 0x1000, and a dli_fbase of
    // 0x7f0000001000 then gives a bias of 0x7f0000000000.
    lowest &= ~uint64_t{0xFFF};
    syms.bias = reinterpret_cast<uintptr_t>(info.dli_fbase) - lowest;

    const auto* sh = at<Elf64_Shdr>(file, eh->e_shoff, eh->e_shnum);
    for (int i = 0; i < eh->e_shnum; ++i) {
        if (sh[i].sh_type != SHT_SYMTAB && sh[i].sh_type != SHT_DYNSYM) continue;
        const Elf64_Shdr& strs = sh[sh[i].sh_link];
        const char* names = at<char>(file, strs.sh_offset, strs.sh_size);
        const uint64_t n = sh[i].sh_size / sizeof(Elf64_Sym);
        const auto* sym = at<Elf64_Sym>(file, sh[i].sh_offset, n);
        for (uint64_t k = 0; k < n; ++k) {
            // Undefined symbols have no address in this file, and a name offset past the string
            // table would be read outside it.
            if (sym[k].st_shndx == SHN_UNDEF || sym[k].st_name >= strs.sh_size) continue;
            const std::string name = names + sym[k].st_name;
            const int type = ELF64_ST_TYPE(sym[k].st_info);
            const int bind = ELF64_ST_BIND(sym[k].st_info);
            if (sh[i].sh_type == SHT_DYNSYM) {
                if (!name.empty() && (bind == STB_GLOBAL || bind == STB_WEAK))
                    syms.exported.push_back(name);
                continue;
            }
            // Section and file symbols drop out here; labels without a type stay, and so do data
            // objects.
            if (type != STT_FUNC && type != STT_NOTYPE && type != STT_OBJECT) continue;
            if (name.empty() || name.rfind(".L", 0) == 0) continue;
            const uintptr_t address = syms.bias + sym[k].st_value;
            syms.byAddress.emplace(address, name);
            syms.byName.emplace(name, address);
        }
    }
    // A stripped library can still have .dynsym, so exported may be filled while no local name can
    // be looked up.
    if (syms.byName.empty())
        throw std::runtime_error(syms.path + " has no .symtab (stripped?)");
    return syms;
}

}  // namespace

const LibrarySymbols& library_symbols() {
    // If load() throws, the static stays uninitialised and the next call tries again.
    static const LibrarySymbols syms = load();
    return syms;
}

}  // namespace u16test
