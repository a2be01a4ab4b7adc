#!/usr/bin/env python3
"""Checks on the built libunorm16_rgbx.so that no unit test can make from inside a process.

    check_binary.py [tool options] exports LIB   only the six tables are exported, each of its
                                                 full size, every slot relocated to a function
                                                 of the table's own copy and unit
    check_binary.py [tool options] init LIB      no dynamic initialiser; the tables lie in
                                                 .data.rel.ro, covered by RELRO
    check_binary.py [tool options] isa LIB       every function of a copy uses only the
                                                 instructions of that copy's level
    check_binary.py selftest                     runs the instruction classifier on small
                                                 hand-written listings

Tool options: --nm PATH, --objdump PATH, --readelf PATH (default: from PATH), --sanitized.

Exit status: 0 pass, 1 findings, 2 usage or tool failure, 77 skipped (sanitizer build: the
instrumentation adds constructors and code of its own, so the checks do not apply).

Python 3 standard library only.
"""

import argparse
import re
import subprocess
import sys

SKIP = 77
COPIES = ("AVX10", "SSE41", "SSE3")
NAMESPACE_OF = {"AVX10": "u16::avx10::", "SSE41": "u16::sse41::", "SSE3": "u16::sse3::"}
TABLE_SLOTS = {"__FunctionTable_": 1027, "__FunctionTableTransposed_": 6155}
TABLES = {prefix + copy: (copy, prefix, n) for prefix, n in TABLE_SLOTS.items() for copy in COPIES}
TRAP_PREFIXES = ("__illegal_sampler_mode__", "__routine_not_yet_built__")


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


class Findings:
    """Errors fail the check, warnings are printed only. A finding may carry a group (such as
    "SSE3: SSSE3"); the report prints a count per group and the first few of each."""

    PER_GROUP = 12

    def __init__(self):
        self.errors = []
        self.warnings = []

    def error(self, msg, group=None):
        self.errors.append((group, msg))

    def warn(self, msg, group=None):
        self.warnings.append((group, msg))

    @classmethod
    def _print(cls, kind, items):
        shown = {}
        for group, msg in items:
            shown[group] = shown.get(group, 0) + 1
            if shown[group] <= cls.PER_GROUP:
                print("%s: %s" % (kind, msg))
        for group, n in sorted(shown.items(), key=lambda g: str(g[0])):
            if n > cls.PER_GROUP:
                print("%s: ... %d more of '%s'" % (kind, n - cls.PER_GROUP, group))
        return shown

    def messages(self):
        return [m for _, m in self.errors]

    def report(self, what):
        self._print("warning", self.warnings)
        groups = self._print("FINDING", self.errors)
        if self.errors:
            summary = ", ".join("%s: %d" % (g, n) for g, n in sorted(groups.items(),
                                                                       key=lambda g: str(g[0]))
                                if g is not None)
            print("%s: FAILED, %d finding(s)%s" % (what, len(self.errors),
                                                   " (" + summary + ")" if summary else ""))
            return 1
        print("%s: ok" % what)
        return 0


# ---------------------------------------------------------------------------------------------
# ELF facts through readelf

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
            findings.error("%s has size %s bytes, expected %d (%d slots of 8 bytes)"
                           % (name, size, 8 * n, n))
        slots[name] = [rel.get(addr + 8 * i) for i in range(n)]
    return slots


# ---------------------------------------------------------------------------------------------
# (a) exports

def check_exports(tools, lib):
    f = Findings()
    exported = [(a, s, t, n) for a, s, t, n in symbol_table(tools, lib, dynamic=True)]
    names = sorted(n for _, _, _, n in exported)
    for n in names:
        if n not in TABLES:
            f.error("exported symbol that is not a table: %s" % n)
    for n in sorted(TABLES):
        if n not in names:
            f.error("table not exported: %s" % n)
    for _, _, t, n in exported:
        if n in TABLES and t not in "DdRr":
            f.error("%s is of kind '%s', expected a data object" % (n, t))
    functions = function_starts(tools, lib)
    for name, targets in table_slots(tools, lib, f).items():
        copy, prefix, _ = TABLES[name]
        for i, t in enumerate(targets):
            if t is None:
                f.error("%s[%d] has no load-time relocation (empty slot)" % (name, i),
                        group="%s empty slots" % name)
            elif t not in functions:
                f.error("%s[%d] points to 0x%x, which is no function start" % (name, i, t),
                        group="%s slots off a function" % name)
            else:
                problem = foreign_target(copy, prefix, functions[t])
                if problem:
                    f.error("%s[%d] points to %s: %s" % (name, i, "/".join(functions[t]), problem),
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


def function_starts(tools, lib):
    starts = {}
    for addr, _, t, name in symbol_table(tools, lib):
        if t in "tT":
            starts.setdefault(addr, []).append(name)
    return starts


# ---------------------------------------------------------------------------------------------
# (b) no dynamic initialiser, tables read-only after relocation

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
                f.error("%s entry at 0x%x runs %s: a dynamic initialiser or finaliser that is "
                        "not the C runtime's" % (section, where, shown))
            else:
                print("%s: %s (C runtime start file, not library code)" % (section, shown))
    for section in (".ctors", ".dtors"):
        if section in secs and secs[section][1] > 16:
            f.error("%s holds %d bytes: static constructors or destructors"
                    % (section, secs[section][1]))
    for _, _, _, name in syms:
        if name.startswith(("_GLOBAL__sub_I", "_GLOBAL__sub_D", "_GLOBAL__I", "_GLOBAL__D")):
            f.error("static initialisation function %s in the library" % name)
        if name.startswith(("_ZGV", "__cxa_guard")):
            f.error("guard variable or guard call %s: a function-local static initialised at "
                    "run time" % name)
    for tag in ("INIT_ARRAYSZ", "PREINIT_ARRAYSZ"):
        for value in dyn.get(tag, []):
            n = int(value.split()[0])
            if tag == "PREINIT_ARRAYSZ" and n:
                f.error("DT_PREINIT_ARRAY has %d bytes" % n)
            elif tag == "INIT_ARRAYSZ" and n > 8:
                f.error("DT_INIT_ARRAY has %d bytes, more than the C runtime's one entry" % n)

    if ".data.rel.ro" not in secs:
        f.error("no .data.rel.ro section")
    relro = relro_ranges(tools, lib)
    if not relro:
        f.error("no GNU_RELRO segment: the tables would stay writable after relocation")
    flags = " ".join(dyn.get("FLAGS", []) + dyn.get("FLAGS_1", []))
    if "NOW" not in flags:
        f.warn("not linked with -z now: lazy binding keeps part of the GOT writable")
    dynsyms = {n: (a, s) for a, s, _, n in symbol_table(tools, lib, dynamic=True)}
    for name in sorted(TABLES):
        if name not in dynsyms:
            f.error("table %s not found" % name)
            continue
        addr, size = dynsyms[name]
        size = size or 0
        home = [s for s, (a, sz, _) in secs.items() if a <= addr < a + sz and sz]
        if home != [".data.rel.ro"]:
            f.error("%s lies in %s, expected .data.rel.ro" % (name, ", ".join(home) or "?"))
        if not any(lo <= addr and addr + size <= hi for lo, hi in relro):
            f.error("%s (0x%x..0x%x) is not covered by GNU_RELRO" % (name, addr, addr + size))
    for where, kind, sym in other:
        if any(dynsyms[t][0] <= where < dynsyms[t][0] + (dynsyms[t][1] or 0)
               for t in TABLES if t in dynsyms):
            f.error("table slot at 0x%x needs a symbolic relocation %s %s" % (where, kind, sym))
    return f.report("init")


# ---------------------------------------------------------------------------------------------
# (c) instruction sets per copy

PREFIXES = {"rep", "repz", "repe", "repnz", "repne", "lock", "notrack", "bnd", "data16",
            "addr32", "cs", "ds", "es", "fs", "gs", "ss", "rex", "rex.w", "rex.b", "rex.r",
            "rex.x", "{vex}", "{vex3}", "{evex}"}
PADDING = re.compile(r"^(nop[wl]?|xchg|int3|data16|cs|ud2)$")  # GCC ends naked functions with ud2


def split_insn(text):
    """'rep stos %al,(%rdi)' -> ('stos', '%al,(%rdi)'); comments after '#' dropped."""
    text = text.split("#", 1)[0].strip()
    parts = text.split(None, 1)
    while parts and parts[0] in PREFIXES and len(parts) > 1:
        parts = parts[1].split(None, 1)
    if not parts:
        return "", ""
    return parts[0], (parts[1].strip() if len(parts) > 1 else "")


SIMD_OPERAND = re.compile(r"%(x|y|z)mm\d+|%k[0-7]\b|%mm\d\b")


def uses_simd(mnem, ops):
    return bool(SIMD_OPERAND.search(ops)) or mnem in (
        "ldmxcsr", "stmxcsr", "vldmxcsr", "vstmxcsr", "vzeroupper", "vzeroall", "emms",
        "fxsave", "fxrstor", "xsave", "xrstor")


def last_operand(ops):
    depth, start = 0, 0
    items = []
    for i, c in enumerate(ops):
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        elif c == "," and depth == 0:
            items.append(ops[start:i])
            start = i + 1
    items.append(ops[start:])
    return items[-1].strip()


def rx(*alternatives):
    return re.compile("^(?:" + "|".join(alternatives) + ")$")


# Beyond SSE2, as (extension, mnemonic pattern). AT&T mnemonics may carry a size suffix.
SSE3_ONLY = ("SSE3", rx(r"addsubp[sd]", r"haddp[sd]", r"hsubp[sd]", r"movshdup", r"movsldup",
                        r"movddup", r"lddqu", r"fisttp[sl]?l?", r"monitor", r"mwait"))
SSSE3_ONLY = ("SSSE3", rx(r"pshufb", r"palignr", r"pabs[bwd]", r"psign[bwd]", r"phadd(w|d|sw)",
                          r"phsub(w|d|sw)", r"pmaddubsw", r"pmulhrsw"))
SSE41_ONLY = ("SSE4.1", rx(r"blendv?p[sd]", r"pblendw", r"pblendvb", r"dpp[sd]", r"extractps",
                           r"insertps", r"pextr[bdq]", r"pinsr[bdq]", r"pmin(sb|sd|uw|ud)",
                           r"pmax(sb|sd|uw|ud)", r"pmovsx\w+", r"pmovzx\w+", r"pmuldq",
                           r"pmulld", r"ptest", r"round[ps][sd]", r"packusdw", r"pcmpeqq",
                           r"movntdqa", r"mpsadbw", r"phminposuw"))
SSE42_ONLY = ("SSE4.2", rx(r"pcmpgtq", r"pcmp[ei]str[im]", r"crc32[bwlq]?"))
POPCNT = ("POPCNT", rx(r"popcnt[wlq]?"))
# tzcnt is not listed: GCC's generic tuning emits 'rep bsf', which objdump shows as tzcnt and
# which every x86-64 processor without BMI executes as bsf (same result for a non-zero input).
BMI_AND_LATER = ("BMI/LZCNT/MOVBE/ADX", rx(r"lzcnt[wlq]?", r"andn[lq]?", r"bextr[lq]?",
                                             r"bls(i|r|msk)[lq]?", r"bzhi[lq]?", r"pdep[lq]?",
                                             r"pext[lq]?", r"rorx[lq]?", r"sarx[lq]?",
                                             r"shlx[lq]?", r"shrx[lq]?", r"mulx[lq]?",
                                             r"adcx[lq]?", r"adox[lq]?", r"movbe[wlq]?"))
SHA_AES_CLMUL = ("AES/PCLMUL/SHA", rx(r"v?aes\w+", r"v?pclmul\w*", r"sha\w+"))
AVX2_FMA_F16C = ("AVX2/FMA/F16C", rx(
    r"vf(n)?m(add|sub)\w*", r"vfmaddsub\w*", r"vfmsubadd\w*", r"vcvtph2ps", r"vcvtps2ph",
    r"vpbroadcast\w*", r"vbroadcasti128", r"vperm2i128", r"vpermd", r"vpermq", r"vpermps",
    r"vpermpd", r"vinserti128", r"vextracti128", r"vpmaskmov[dq]", r"vps[lr]lv[dq]",
    r"vpsrav[dq]", r"v(p)?gather\w+", r"vpblendd"))
EXEMPT_YMM_VP = {"vptest", "vpermilps", "vpermilpd", "vperm2f128"}
AVX512_REG = re.compile(r"%[xyz]mm(1[6-9]|2\d|3[01])\b|%zmm\d+|%k[0-7]\b|\{%k|\{z\}|\{1to")


def is_vex(mnem):
    return mnem.startswith("v") and mnem not in ("verr", "verw")


def classify(copy, mnem, ops):
    """Reasons why (mnem, ops) is not allowed in the given copy; empty if it is allowed."""
    why = []
    if AVX512_REG.search(ops):
        why.append("AVX-512 register or masking")
    for ext, pattern in (SSE42_ONLY, BMI_AND_LATER, SHA_AES_CLMUL):
        base = mnem[1:] if ext == "SSE4.2" and is_vex(mnem) else mnem
        if copy != "AVX10" or ext != "SSE4.2":
            if pattern.match(mnem) or pattern.match(base):
                why.append(ext)
    if copy != "AVX10" and POPCNT[1].match(mnem):
        why.append(POPCNT[0])
    if copy in ("SSE3", "SSE41") and is_vex(mnem):
        why.append("VEX encoding (AVX)")
    if copy == "SSE3":
        for ext, pattern in (SSE3_ONLY, SSSE3_ONLY, SSE41_ONLY):
            if pattern.match(mnem):
                why.append(ext)
        if mnem.startswith("pextrw") and "(" in last_operand(ops):
            why.append("SSE4.1 (pextrw to memory)")
    if copy == "AVX10":
        if AVX2_FMA_F16C[1].match(mnem):
            why.append(AVX2_FMA_F16C[0])
        elif mnem in ("vbroadcastss", "vbroadcastsd") and not "(" in ops:
            why.append("AVX2 (broadcast from a register)")
        elif mnem.startswith("vp") and "%ymm" in ops and mnem not in EXEMPT_YMM_VP:
            why.append("AVX2 (256-bit integer instruction)")
        elif mnem in ("vmovntdqa", "vmpsadbw") and "%ymm" in ops:
            why.append("AVX2 (256-bit integer instruction)")
    return why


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


def parse_objdump(text):
    """List of functions (address, name, [(mnemonic, operands)]) from objdump -d output."""
    funcs = []
    current = None
    for line in text.splitlines():
        m = re.match(r"^([0-9a-f]+) <(.*)>:$", line)
        if m:
            current = (int(m.group(1), 16), m.group(2), [])
            funcs.append(current)
            continue
        m = re.match(r"^\s+[0-9a-f]+:\t(.*)$", line)
        if m and current is not None:
            mnem, ops = split_insn(m.group(1))
            if mnem and mnem not in ("...", "(bad)"):
                current[2].append((mnem, ops))
            elif mnem == "(bad)":
                current[2].append(("(bad)", ""))
    return funcs


def trap_shape_ok(insns):
    """A trap sets up a frame and executes ud2; alignment padding may follow."""
    seen_ud2 = False
    for mnem, ops in insns:
        if seen_ud2:
            if not PADDING.match(mnem):
                return False
        elif mnem == "ud2":
            seen_ud2 = True
        elif uses_simd(mnem, ops) or not (mnem.startswith(("push", "mov")) or mnem == "endbr64"):
            return False
    return seen_ud2


def isa_findings(funcs, table_targets, findings):
    """funcs from parse_objdump; table_targets: address -> set of (table, copy)."""
    counts = {c: 0 for c in COPIES}
    for addr, name, insns in funcs:
        if not insns:
            continue
        by_name = copy_by_name(name)
        from_tables = sorted({c for _, c in table_targets.get(addr, ())})
        is_trap = base_name(name).startswith(TRAP_PREFIXES)
        if is_trap and not trap_shape_ok(insns):
            findings.error("%s at 0x%x: a trap must only push, move and execute ud2; it has %s"
                           % (name, addr, ", ".join(sorted({m for m, _ in insns}))))
        if len(from_tables) > 1:
            findings.error("%s at 0x%x is reached from the tables of several copies: %s"
                           % (name, addr, ", ".join(from_tables)))
        if by_name and from_tables and from_tables != [by_name]:
            findings.error("%s at 0x%x belongs to %s by its name but the %s table points to it"
                           % (name, addr, by_name, from_tables[0]))
        if by_name and not is_trap:
            # Routines are called from kernels' hot loops and from each other's inlined bodies:
            # each is one body that calls nothing and never leaves through a jump elsewhere.
            own = base_name(name)
            for mnem, ops in insns:
                target = re.search(r"<([^>+]+)", ops)
                leaves = mnem.startswith("jmp") and target and base_name(target.group(1)) != own
                if mnem.startswith("call") or leaves:
                    findings.error("%s at 0x%x calls or jumps out: '%s %s'"
                                   % (name, addr, mnem, ops.strip()), group="routine calls")
                    break
        copies = [by_name] if by_name else from_tables
        if not copies:
            simd = sorted({m for m, o in insns if uses_simd(m, o)})
            if simd:
                findings.error("%s at 0x%x holds SIMD instructions (%s) but belongs to no copy: "
                               "a helper outside the per-copy namespaces"
                               % (name, addr, ", ".join(simd[:8])))
            continue
        for copy in copies:
            counts[copy] += 1
            bad = {}
            for mnem, ops in insns:
                if mnem == "(bad)":
                    bad.setdefault("undecodable bytes", mnem)
                for why in classify(copy, mnem, ops):
                    bad.setdefault(why, "%s %s" % (mnem, ops))
                if copy == "AVX10" and uses_simd(mnem, ops) and not is_vex(mnem) \
                        and mnem not in ("ldmxcsr", "stmxcsr", "emms"):
                    findings.warn("%s: legacy SSE instruction '%s %s' in the AVX10 copy "
                                  "(SSE/AVX transition cost)" % (name, mnem, ops),
                                  group="AVX10 copy, legacy SSE")
            for why, example in sorted(bad.items()):
                findings.error("%s (copy %s) uses %s: '%s'" % (name, copy, why, example.strip()),
                               group="%s copy, %s" % (copy, why))
    return counts


def table_target_map(tools, lib, findings):
    targets = {}
    for table, slots in table_slots(tools, lib, findings).items():
        copy = TABLES[table][0]
        for t in slots:
            if t is not None:
                targets.setdefault(t, set()).add((table, copy))
    return targets


def check_isa(tools, lib):
    f = Findings()
    secs = sections(tools, lib)
    if ".symtab" not in secs:
        f.error("the library has no symbol table (stripped): functions cannot be told apart")
        return f.report("isa")
    text = run([tools.objdump, "-d", "-C", "--no-show-raw-insn", lib])
    funcs = parse_objdump(text)
    counts = isa_findings(funcs, table_target_map(tools, lib, f), f)
    for copy in COPIES:
        if counts[copy] == 0:
            f.error("no function of copy %s found" % copy)
    print("functions checked per copy: %s" % ", ".join("%s %d" % (c, counts[c]) for c in COPIES))
    return f.report("isa")


# ---------------------------------------------------------------------------------------------
# self-test of the classifier on hand-written listings

SELFTEST_LISTING = """
0000000000001000 <__read_2d_fi_clamp_transposed_unorm16_rgbx_SSE3>:
    1000:\tmovdqu (%rdi),%xmm0
    1004:\tpextrw $0x1,%xmm0,%eax
    1008:\tpshufb %xmm1,%xmm0
    100c:\tpextrw $0x1,%xmm0,(%rdi)
    1010:\tret

0000000000001100 <__read_2d_fi_clamp_transposed_unorm16_rgbx_SSE3.cold>:
    1100:\tpmulld %xmm1,%xmm0

0000000000001200 <u16::sse3::(anonymous namespace)::helper(float __vector(4))>:
    1200:\thaddps %xmm1,%xmm0
    1204:\tpminsw %xmm1,%xmm0
    1208:\tret

0000000000001300 <__write_2d_fi_clamp_none_transposed_unorm16_rgbx_SSE41>:
    1300:\tpshufb %xmm1,%xmm0
    1304:\tpminud %xmm1,%xmm0
    1308:\tvmovaps %xmm1,%xmm0
    130c:\tpcmpgtq %xmm1,%xmm0
    1310:\tret

0000000000001400 <__read_2d_ii_clamp_transposed_unorm16_rgbx_AVX10>:
    1400:\tvptest %ymm0,%ymm0
    1404:\tvbroadcastss (%rdi),%ymm0
    1408:\tvpaddd %xmm1,%xmm0,%xmm0
    140c:\tvperm2f128 $0x1,%ymm1,%ymm0,%ymm0
    1410:\tvzeroupper
    1413:\tret

0000000000001500 <__read_3d_ii_clamp_transposed_unorm16_rgbx_AVX10>:
    1500:\tvpaddd %ymm1,%ymm0,%ymm0
    1504:\tvbroadcastss %xmm0,%ymm0
    1508:\tvfmadd231ps %xmm1,%xmm2,%xmm0
    150c:\tvcvtph2ps %xmm1,%xmm0
    1510:\tvmovaps %zmm1,%zmm0
    1514:\tret

0000000000001600 <leaked_helper(float __vector(4))>:
    1600:\tmulps %xmm1,%xmm0
    1604:\tret

0000000000001700 <__illegal_sampler_mode__unknown_mip_mode>:
    1700:\tpush   %rbp
    1701:\tmov    %rsp,%rbp
    1704:\tud2
    1706:\tcs nopw 0x0(%rax,%rax,1)

0000000000001710 <__illegal_sampler_mode__unknown_filter_mode>:
    1710:\tpush   %rbp
    1711:\tmovaps %xmm0,(%rsp)
    1715:\tud2

0000000000001800 <deregister_tm_clones>:
    1800:\tlea    0x30fc1(%rip),%rdi
    1807:\tret

0000000000001900 <__read_2d_fi_clamp_transposed_unorm16_rgbx_SSE41>:
    1900:\trep stos %al,(%rdi)
    1903:\tpmovzxwd (%rdi),%xmm0
    1908:\tje     1900 <__read_2d_fi_clamp_transposed_unorm16_rgbx_SSE41>
    190a:\tjmp    1904 <__read_2d_fi_clamp_transposed_unorm16_rgbx_SSE41+0x4>
    190c:\tret

0000000000001a00 <__read4_2d_ff_normalized_linear_clamp_unorm16_rgbx_SSE3>:
    1a00:\tcall   1b00 <u16::sse3::lanes::tail()>
    1a05:\tret

0000000000001a10 <__read8_2d_ff_normalized_linear_clamp_unorm16_rgbx_SSE3>:
    1a10:\tjmp    1a00 <__read4_2d_ff_normalized_linear_clamp_unorm16_rgbx_SSE3>
"""


def selftest():
    funcs = parse_objdump(SELFTEST_LISTING)
    f = Findings()
    tables = {0x1700: {("__FunctionTable_SSE3", "SSE3")},
              0x1710: {("__FunctionTable_SSE3", "SSE3"), ("__FunctionTable_AVX10", "AVX10")}}
    isa_findings(funcs, tables, f)
    text = "\n".join(f.messages())
    expect = [
        ("SSE3 routine: pshufb", "transposed_unorm16_rgbx_SSE3 (copy SSE3) uses SSSE3: 'pshufb"),
        ("SSE3 routine: pextrw to memory", "SSE4.1 (pextrw to memory)"),
        ("SSE3 cold part attributed", "SSE3.cold (copy SSE3) uses SSE4.1: 'pmulld"),
        ("namespaced SSE3 helper", "helper(float __vector(4)) (copy SSE3) uses SSE3: 'haddps"),
        ("SSE41 routine: VEX", "SSE41 (copy SSE41) uses VEX encoding"),
        ("SSE41 routine: SSE4.2", "SSE41 (copy SSE41) uses SSE4.2: 'pcmpgtq"),
        ("AVX10: 256-bit integer", "uses AVX2 (256-bit integer instruction): 'vpaddd %ymm1"),
        ("AVX10: FMA", "uses AVX2/FMA/F16C: 'vfmadd231ps"),
        ("AVX10: AVX-512", "uses AVX-512 register or masking"),
        ("leaked helper", "leaked_helper(float __vector(4)) at 0x1600 holds SIMD"),
        ("trap shape", "unknown_filter_mode at 0x1710: a trap must only"),
        ("trap in two copies", "unknown_filter_mode at 0x1710 is reached from the tables of"),
        ("routine with a call", "read4_2d_ff_normalized_linear_clamp_unorm16_rgbx_SSE3 at 0x1a00 calls"),
        ("routine with a tail jump", "read8_2d_ff_normalized_linear_clamp_unorm16_rgbx_SSE3 at 0x1a10 calls"),
    ]
    absent = [
        ("SSE2 pextrw to a register", "'pextrw $0x1,%xmm0,%eax'"),
        ("SSE2 pminsw", "'pminsw"),
        ("SSSE3/SSE4.1 in SSE41", "SSE41 (copy SSE41) uses SSSE3"),
        ("pmovzx in SSE41", "'pmovzxwd"),
        ("AVX vptest ymm", "'vptest"),
        ("AVX memory broadcast", "'vbroadcastss (%rdi)"),
        ("AVX vperm2f128", "'vperm2f128"),
        ("AVX 128-bit vpaddd", "'vpaddd %xmm1"),
        ("well-formed trap", "unknown_mip_mode"),
        ("CRT code without SIMD", "deregister_tm_clones"),
        ("jumps within a routine", "clamp_transposed_unorm16_rgbx_SSE41 at 0x1900 calls"),
    ]
    failures = 0
    for label, needle in expect:
        if needle not in text:
            print("selftest: expected finding missing (%s): %s" % (label, needle))
            failures += 1
    for label, needle in absent:
        if needle in text:
            print("selftest: unexpected finding (%s): %s" % (label, needle))
            failures += 1
    for mnem, ops in (("vbroadcastss", "%xmm0,%ymm0"), ("vpermd", "%ymm0,%ymm1,%ymm2"),
                      ("vinserti128", "$0x1,%xmm1,%ymm0,%ymm0"), ("vpsllvd", "%xmm0,%xmm1,%xmm2"),
                      ("vcvtph2ps", "%xmm1,%xmm0"), ("vpbroadcastd", "%xmm0,%xmm1"),
                      ("vpgatherdd", "%xmm2,(%rax,%xmm1,4),%xmm0"), ("vpshufb", "%ymm1,%ymm0,%ymm0")):
        if not classify("AVX10", mnem, ops):
            print("selftest: %s %s not flagged for AVX10" % (mnem, ops))
            failures += 1
    for copy, mnem, ops in (("SSE3", "fisttpl", "(%rsp)"), ("SSE3", "roundss", "$9,%xmm0,%xmm0"),
                            ("SSE3", "popcnt", "%eax,%eax"), ("SSE41", "crc32l", "%eax,%ecx"),
                            ("SSE3", "pmaxud", "%xmm0,%xmm1"), ("SSE3", "vmovd", "%xmm0,%eax")):
        if not classify(copy, mnem, ops):
            print("selftest: %s %s not flagged for %s" % (mnem, ops, copy))
            failures += 1
    for copy, mnem, ops in (("SSE3", "cvttps2dq", "%xmm0,%xmm0"), ("SSE3", "packssdw", "%xmm1,%xmm0"),
                            ("SSE3", "tzcnt", "%eax,%eax"), ("AVX10", "vroundps", "$9,%ymm0,%ymm0"),
                            ("AVX10", "vblendvps", "%ymm2,%ymm1,%ymm0,%ymm0"),
                            ("SSE41", "blendvps", "%xmm0,%xmm1,%xmm2")):
        if classify(copy, mnem, ops):
            print("selftest: %s %s wrongly flagged for %s: %s"
                  % (mnem, ops, copy, classify(copy, mnem, ops)))
            failures += 1
    for copy, prefix, name, wrong in (
            ("SSE3", "__FunctionTable_", "__read4_2d_ff_normalized_linear_clamp_transposed_unorm16_rgbx_SSE3", True),
            ("SSE3", "__FunctionTableTransposed_", "__read_2d_ff_normalized_linear_clamp_transposed_unorm16_rgbx_SSE41", True),
            ("SSE3", "__FunctionTableTransposed_", "__illegal_sampler_mode__unknown_mip_mode", False),
            ("AVX10", "__FunctionTable_", "__write4_2d_fi_clamp_none_unorm16_rgbx_AVX10", False)):
        if bool(foreign_target(copy, prefix, [name])) != wrong:
            print("selftest: table membership of %s in %s%s misjudged" % (name, prefix, copy))
            failures += 1
    if base_name("foo_SSE3.constprop.0.isra.0") != "foo_SSE3" or copy_by_name("x_SSE41.cold") != "SSE41":
        print("selftest: clone suffixes not removed")
        failures += 1
    if failures:
        print("selftest: FAILED, %d problem(s); findings were:\n  %s" % (failures, "\n  ".join(f.messages())))
        return 1
    print("selftest: ok (%d expected findings, %d clean cases)" % (len(expect), len(absent)))
    return 0


# ---------------------------------------------------------------------------------------------

def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--nm", default="nm")
    p.add_argument("--objdump", default="objdump")
    p.add_argument("--readelf", default="readelf")
    p.add_argument("--sanitized", action="store_true",
                   help="the library is built with sanitizers: skip")
    p.add_argument("check", choices=("exports", "init", "isa", "selftest"))
    p.add_argument("library", nargs="?")
    args = p.parse_args(argv)
    if args.check == "selftest":
        return selftest()
    if not args.library:
        p.error("the %s check needs the library's path" % args.check)
    try:
        if args.sanitized or sanitized(args, args.library):
            print("SKIP: the library is built with sanitizers; their instrumentation adds "
                  "constructors, exports and code of its own")
            return SKIP
        return {"exports": check_exports, "init": check_init, "isa": check_isa}[args.check](
            args, args.library)
    except ToolError as e:
        print("error: %s" % e)
        return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
