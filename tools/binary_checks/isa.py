"""The instruction-set check: every function of a copy uses only the instructions of that copy's
level, traps have the trap's shape, routines call nothing, and no SIMD code lies outside the
copies."""

import re

from .elf import COPIES, TABLES, TRAP_PREFIXES, base_name, copy_by_name, run, sections, table_slots
from .findings import Findings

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
            findings.error("trap-shape", name, None, "%s at 0x%x: a trap must only push, move and execute ud2; it has %s"
                           % (name, addr, ", ".join(sorted({m for m, _ in insns}))))
        if len(from_tables) > 1:
            findings.error("several-copies", name, tuple(from_tables), "%s at 0x%x is reached from the tables of several copies: %s"
                           % (name, addr, ", ".join(from_tables)))
        if by_name and from_tables and from_tables != [by_name]:
            findings.error("name-table-mismatch", name, from_tables[0], "%s at 0x%x belongs to %s by its name but the %s table points to it"
                           % (name, addr, by_name, from_tables[0]))
        if by_name and not is_trap:
            # Routines are called from kernels' hot loops and from each other's inlined bodies:
            # each is one body that calls nothing and never leaves through a jump elsewhere.
            own = base_name(name)
            for mnem, ops in insns:
                target = re.search(r"<([^>+]+)", ops)
                leaves = mnem.startswith("jmp") and target and base_name(target.group(1)) != own
                if mnem.startswith("call") or leaves:
                    findings.error("calls-out", name, mnem, "%s at 0x%x calls or jumps out: '%s %s'"
                                   % (name, addr, mnem, ops.strip()), group="routine calls")
                    break
        copies = [by_name] if by_name else from_tables
        if not copies:
            simd = sorted({m for m, o in insns if uses_simd(m, o)})
            if simd:
                findings.error("simd-outside-copies", name, None, "%s at 0x%x holds SIMD instructions (%s) but belongs to no copy: "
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
                    findings.warn("legacy-sse", name, mnem, "%s: legacy SSE instruction '%s %s' in the AVX10 copy "
                                  "(SSE/AVX transition cost)" % (name, mnem, ops),
                                  group="AVX10 copy, legacy SSE")
            for why, example in sorted(bad.items()):
                findings.error("isa", name, why, "%s (copy %s) uses %s: '%s'" % (name, copy, why, example.strip()),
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
        f.error("stripped", ".symtab", None, "the library has no symbol table (stripped): functions cannot be told apart")
        return f.report("isa")
    text = run([tools.objdump, "-d", "-C", "--no-show-raw-insn", lib])
    funcs = parse_objdump(text)
    counts = isa_findings(funcs, table_target_map(tools, lib, f), f)
    for copy in COPIES:
        if counts[copy] == 0:
            f.error("copy-missing", copy, None, "no function of copy %s found" % copy)
    print("functions checked per copy: %s" % ", ".join("%s %d" % (c, counts[c]) for c in COPIES))
    return f.report("isa")
