"""The initialiser check: no dynamic initialiser or finaliser of the library's own, and the
tables in .data.rel.ro under RELRO."""

from .elf import TABLES, dynamic_entries, relative_relocations, relro_ranges, sections, symbol_table
from .findings import Findings

# What a shared library built by GCC with no constructor of its own still carries: crtbeginS.o
# puts frame_dummy (which registers transactional-memory clones, a no-op here) into .init_array
# and __do_global_dtors_aux into .fini_array. Neither runs any code of the library.
CRT_INIT = {"frame_dummy"}
CRT_FINI = {"__do_global_dtors_aux"}


def check_init(tools, lib):
    f = Findings()
    secs = sections(tools, lib)
    dyn = dynamic_entries(tools, lib)
    rel, other = relative_relocations(tools, lib)
    syms = symbol_table(tools, lib)
    by_addr = {}
    for addr, _, t, name in syms:
        if t in "tT":
            by_addr.setdefault(addr, []).append(name)

    def entries(section):
        if section not in secs:
            return []
        addr, size, _ = secs[section]
        return [(addr + i, rel.get(addr + i)) for i in range(0, size, 8)]

    for section, allowed in ((".init_array", CRT_INIT), (".fini_array", CRT_FINI),
                             (".preinit_array", set())):
        for where, target in entries(section):
            names = by_addr.get(target, []) if target is not None else []
            shown = ", ".join(names) or ("0x%x" % target if target is not None else "?")
            if not names or not set(names) & allowed:
                f.error("initialiser", section, shown, "%s entry at 0x%x runs %s: a dynamic initialiser or finaliser that is "
                        "not the C runtime's" % (section, where, shown))
            else:
                print("%s: %s (C runtime start file, not library code)" % (section, shown))
    for section in (".ctors", ".dtors"):
        if section in secs and secs[section][1] > 16:
            f.error("ctors", section, secs[section][1], "%s holds %d bytes: static constructors or destructors"
                    % (section, secs[section][1]))
    for _, _, _, name in syms:
        if name.startswith(("_GLOBAL__sub_I", "_GLOBAL__sub_D", "_GLOBAL__I", "_GLOBAL__D")):
            f.error("static-init", name, None, "static initialisation function %s in the library" % name)
        if name.startswith(("_ZGV", "__cxa_guard")):
            f.error("guard-variable", name, None, "guard variable or guard call %s: a function-local static initialised at "
                    "run time" % name)
    for tag in ("INIT_ARRAYSZ", "PREINIT_ARRAYSZ"):
        for value in dyn.get(tag, []):
            n = int(value.split()[0])
            if tag == "PREINIT_ARRAYSZ" and n:
                f.error("preinit-array", tag, n, "DT_PREINIT_ARRAY has %d bytes" % n)
            elif tag == "INIT_ARRAYSZ" and n > 8:
                f.error("init-array", tag, n, "DT_INIT_ARRAY has %d bytes, more than the C runtime's one entry" % n)

    if ".data.rel.ro" not in secs:
        f.error("no-relro-data", ".data.rel.ro", None, "no .data.rel.ro section")
    relro = relro_ranges(tools, lib)
    if not relro:
        f.error("no-relro", "GNU_RELRO", None, "no GNU_RELRO segment: the tables would stay writable after relocation")
    flags = " ".join(dyn.get("FLAGS", []) + dyn.get("FLAGS_1", []))
    if "NOW" not in flags:
        f.warn("lazy-binding", "FLAGS", None, "not linked with -z now: lazy binding keeps part of the GOT writable")
    dynsyms = {n: (a, s) for a, s, _, n in symbol_table(tools, lib, dynamic=True)}
    for name in sorted(TABLES):
        if name not in dynsyms:
            f.error("table-missing", name, None, "table %s not found" % name)
            continue
        addr, size = dynsyms[name]
        size = size or 0
        home = [s for s, (a, sz, _) in secs.items() if a <= addr < a + sz and sz]
        if home != [".data.rel.ro"]:
            f.error("table-section", name, ", ".join(home), "%s lies in %s, expected .data.rel.ro" % (name, ", ".join(home) or "?"))
        if not any(lo <= addr and addr + size <= hi for lo, hi in relro):
            f.error("table-writable", name, None, "%s (0x%x..0x%x) is not covered by GNU_RELRO" % (name, addr, addr + size))
    for where, kind, sym in other:
        if any(dynsyms[t][0] <= where < dynsyms[t][0] + (dynsyms[t][1] or 0)
               for t in TABLES if t in dynsyms):
            f.error("symbolic-relocation", where, kind, "table slot at 0x%x needs a symbolic relocation %s %s" % (where, kind, sym))
    return f.report("init")
