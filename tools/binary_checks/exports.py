"""The exports check: only the six tables leave the library, each of its full size, every slot
relocated to a function of the table's own copy and unit."""

from .elf import TABLES, TRAP_PREFIXES, copy_by_name, function_starts, run, symbol_table, table_slots
from .findings import Findings


def check_exports(tools, lib):
    f = Findings()
    exported = [(a, s, t, n) for a, s, t, n in symbol_table(tools, lib, dynamic=True)]
    names = sorted(n for _, _, _, n in exported)
    for n in names:
        if n not in TABLES:
            f.error("foreign-export", n, None, "exported symbol that is not a table: %s" % n)
    for n in sorted(TABLES):
        if n not in names:
            f.error("table-missing", n, None, "table not exported: %s" % n)
    for _, _, t, n in exported:
        if n in TABLES and t not in "DdRr":
            f.error("table-kind", n, t, "%s is of kind '%s', expected a data object" % (n, t))
    functions = function_starts(tools, lib)
    for name, targets in table_slots(tools, lib, f).items():
        copy, prefix, _ = TABLES[name]
        for i, t in enumerate(targets):
            if t is None:
                f.error("empty-slot", name, i, "%s[%d] has no load-time relocation (empty slot)" % (name, i),
                        group="%s empty slots" % name)
            elif t not in functions:
                f.error("slot-off-function", name, i, "%s[%d] points to 0x%x, which is no function start" % (name, i, t),
                        group="%s slots off a function" % name)
            else:
                problem = foreign_target(copy, prefix, functions[t])
                if problem:
                    f.error("foreign-slot", name, i, "%s[%d] points to %s: %s" % (name, i, "/".join(functions[t]), problem),
                            group="%s slots outside its copy and unit" % name)
    undefined = run([tools.nm, "-D", "--undefined-only", lib]).split()
    print("exported: %s" % ", ".join(names))
    if undefined:
        print("imported symbols (the C runtime start files bring the weak ones): %s"
              % ", ".join(u for u in undefined if u not in ("w", "U")))
    return f.report("exports")


def foreign_target(copy, prefix, names):
    """Why a routine with these names does not belong in a table of copy and kind prefix."""
    routines = [n for n in names if not n.startswith(TRAP_PREFIXES)]
    if not routines:
        return None  # a trap: each copy's traps carry the same names
    for n in routines:
        if copy_by_name(n) != copy:
            return "a routine of copy %s" % (copy_by_name(n) or "none")
        transposed = "_transposed_unorm16_rgbx_" in n
        if transposed != (prefix == "__FunctionTableTransposed_"):
            return "a routine of the %s unit" % ("transposed" if transposed else "plain")
    return None
