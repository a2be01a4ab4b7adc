"""ELF facts of the built library through readelf and nm, and how the library names its
copies, tables and traps."""

import re
import subprocess

COPIES = ("AVX10", "SSE41", "SSE3")
NAMESPACE_OF = {"AVX10": "u16::avx10::", "SSE41": "u16::sse41::", "SSE3": "u16::sse3::"}
TABLE_SLOTS = {"__FunctionTable_": 1027, "__FunctionTableTransposed_": 6155}
TABLES = {prefix + copy: (copy, prefix, n) for prefix, n in TABLE_SLOTS.items() for copy in COPIES}
TRAP_PREFIXES = ("__illegal_sampler_mode__",)


class ToolError(Exception):
    pass


def run(cmd):
    try:
        res = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             universal_newlines=True, check=False)
    except OSError as e:
        raise ToolError("cannot run %s: %s" % (cmd[0], e))
    if res.returncode != 0:
        raise ToolError("%s failed (%d): %s" % (" ".join(cmd), res.returncode, res.stderr.strip()))
    return res.stdout


def dynamic_entries(tools, lib):
    """DT tag name -> list of values (strings) from readelf -d."""
    out = run([tools.readelf, "-d", "-W", lib])
    entries = {}
    for line in out.splitlines():
        m = re.match(r"\s*0x[0-9a-f]+\s+\((\w+)\)\s+(.*)$", line)
        if m:
            entries.setdefault(m.group(1), []).append(m.group(2).strip())
    return entries


def sanitized(tools, lib):
    needed = " ".join(dynamic_entries(tools, lib).get("NEEDED", []))
    if re.search(r"lib(asan|ubsan|tsan|lsan|hwasan)", needed):
        return True
    syms = run([tools.nm, "-D", lib])
    return re.search(r"\b__(asan|ubsan|tsan)_", syms) is not None


def sections(tools, lib):
    """name -> (address, size, flags)."""
    out = run([tools.readelf, "-S", "-W", lib])
    secs = {}
    for line in out.splitlines():
        m = re.match(r"\s*\[\s*\d+\]\s+(\S+)\s+\S+\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)"
                     r"\s+[0-9a-f]+\s+([A-Za-z]*)", line)
        if m:
            secs[m.group(1)] = (int(m.group(2), 16), int(m.group(3), 16), m.group(4))
    return secs


def relro_ranges(tools, lib):
    out = run([tools.readelf, "-l", "-W", lib])
    ranges = []
    for line in out.splitlines():
        f = line.split()
        if f and f[0] == "GNU_RELRO":
            vaddr, memsz = int(f[2], 16), int(f[5], 16)
            ranges.append((vaddr, vaddr + memsz))
    return ranges


def relative_relocations(tools, lib):
    """address -> target of every R_X86_64_RELATIVE relocation; other kinds listed apart."""
    out = run([tools.readelf, "-r", "-W", lib])
    rel, other = {}, []
    for line in out.splitlines():
        f = line.split()
        if len(f) >= 4 and re.fullmatch(r"[0-9a-f]{8,16}", f[0]) and f[2].startswith("R_X86_64"):
            if f[2] == "R_X86_64_RELATIVE":
                rel[int(f[0], 16)] = int(f[-1], 16)
            else:
                other.append((int(f[0], 16), f[2], " ".join(f[4:])))
    return rel, other


def symbol_table(tools, lib, dynamic=False):
    """List of (address, size or None, type letter, name) from nm (defined symbols only)."""
    cmd = [tools.nm, "-S", "--defined-only"] + (["-D"] if dynamic else []) + [lib]
    syms = []
    for line in run(cmd).splitlines():
        f = line.split(None, 3)
        if len(f) == 4 and re.fullmatch(r"[0-9a-f]+", f[1]):
            syms.append((int(f[0], 16), int(f[1], 16), f[2], f[3]))
        elif len(f) == 3:
            syms.append((int(f[0], 16), None, f[1], f[2]))
    return syms


def table_slots(tools, lib, findings):
    """table name -> list of slot targets (None where a slot has no relative relocation)."""
    dyn = {name: (addr, size) for addr, size, _, name in symbol_table(tools, lib, dynamic=True)}
    rel, _ = relative_relocations(tools, lib)
    slots = {}
    for name, (_, _, n) in TABLES.items():
        if name not in dyn:
            continue
        addr, size = dyn[name]
        if size != 8 * n:
            findings.error("table-size", name, size,
                           "%s has size %s bytes, expected %d (%d slots of 8 bytes)"
                           % (name, size, 8 * n, n))
        slots[name] = [rel.get(addr + 8 * i) for i in range(n)]
    return slots


def function_starts(tools, lib):
    starts = {}
    for addr, _, t, name in symbol_table(tools, lib):
        if t in "tT":
            starts.setdefault(addr, []).append(name)
    return starts


CLONE_SUFFIX = re.compile(r"(\s*\[clone [^\]]*\])+$|(\.(cold|part|constprop|isra|lto_priv|"
                          r"localalias|clone|str)(\.\d+)?)+$")


def base_name(name):
    prev = None
    while prev != name:
        prev = name
        name = CLONE_SUFFIX.sub("", name)
    return name


def copy_by_name(name):
    """Copy a function belongs to by its name, or None."""
    b = base_name(name)
    for copy in COPIES:
        if b.endswith("_" + copy):
            return copy
    for copy, ns in NAMESPACE_OF.items():
        if ns in b:
            return copy
    return None
