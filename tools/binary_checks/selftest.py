"""Self-test of the checks' judgement on hand-written listings: the findings each listing must
produce, compared as (kind, subject, detail), and none besides."""

from .elf import base_name, copy_by_name
from .exports import foreign_target
from .findings import Findings
from .isa import classify, isa_findings, parse_objdump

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


# Everything the listing must produce, and nothing more: a pshufb and a pextrw to memory in the
# SSE3 copy (a pextrw to a register and pminsw are SSE2), a cold part and a namespaced helper
# attributed to their copy, VEX and SSE4.2 in SSE41 (SSSE3 and SSE4.1 are fine there), the AVX2,
# FMA and AVX-512 forms in AVX10 (vptest, memory broadcasts, vperm2f128 and 128-bit vpaddd are
# fine), SIMD outside every copy, a trap that touches a vector register and sits in two copies'
# tables, a call and a tail jump out of routines (jumps within a routine are fine).
LISTING_FINDINGS = {
    ("calls-out", "__read4_2d_ff_normalized_linear_clamp_unorm16_rgbx_SSE3", "call"),
    ("calls-out", "__read8_2d_ff_normalized_linear_clamp_unorm16_rgbx_SSE3", "jmp"),
    ("isa", "__read_2d_fi_clamp_transposed_unorm16_rgbx_SSE3", "SSE4.1 (pextrw to memory)"),
    ("isa", "__read_2d_fi_clamp_transposed_unorm16_rgbx_SSE3", "SSSE3"),
    ("isa", "__read_2d_fi_clamp_transposed_unorm16_rgbx_SSE3.cold", "SSE4.1"),
    ("isa", "__read_3d_ii_clamp_transposed_unorm16_rgbx_AVX10", "AVX-512 register or masking"),
    ("isa", "__read_3d_ii_clamp_transposed_unorm16_rgbx_AVX10", "AVX2 (256-bit integer instruction)"),
    ("isa", "__read_3d_ii_clamp_transposed_unorm16_rgbx_AVX10", "AVX2 (broadcast from a register)"),
    ("isa", "__read_3d_ii_clamp_transposed_unorm16_rgbx_AVX10", "AVX2/FMA/F16C"),
    ("isa", "__write_2d_fi_clamp_none_transposed_unorm16_rgbx_SSE41", "SSE4.2"),
    ("isa", "__write_2d_fi_clamp_none_transposed_unorm16_rgbx_SSE41", "VEX encoding (AVX)"),
    ("isa", "u16::sse3::(anonymous namespace)::helper(float __vector(4))", "SSE3"),
    ("several-copies", "__illegal_sampler_mode__unknown_filter_mode", ("AVX10", "SSE3")),
    ("simd-outside-copies", "leaked_helper(float __vector(4))", None),
    ("trap-shape", "__illegal_sampler_mode__unknown_filter_mode", None),
}
LISTING_TABLES = {0x1700: {("__FunctionTable_SSE3", "SSE3")},
                  0x1710: {("__FunctionTable_SSE3", "SSE3"), ("__FunctionTable_AVX10", "AVX10")}}

# (copy, mnemonic, operands, the reasons classify gives: empty where the instruction is allowed).
CLASSIFIED = [
    ("AVX10", "vbroadcastss", "%xmm0,%ymm0", ["AVX2 (broadcast from a register)"]),
    ("AVX10", "vpermd", "%ymm0,%ymm1,%ymm2", ["AVX2/FMA/F16C"]),
    ("AVX10", "vinserti128", "$0x1,%xmm1,%ymm0,%ymm0", ["AVX2/FMA/F16C"]),
    ("AVX10", "vpsllvd", "%xmm0,%xmm1,%xmm2", ["AVX2/FMA/F16C"]),
    ("AVX10", "vcvtph2ps", "%xmm1,%xmm0", ["AVX2/FMA/F16C"]),
    ("AVX10", "vpbroadcastd", "%xmm0,%xmm1", ["AVX2/FMA/F16C"]),
    ("AVX10", "vpgatherdd", "%xmm2,(%rax,%xmm1,4),%xmm0", ["AVX2/FMA/F16C"]),
    ("AVX10", "vpshufb", "%ymm1,%ymm0,%ymm0", ["AVX2 (256-bit integer instruction)"]),
    ("SSE3", "fisttpl", "(%rsp)", ["SSE3"]),
    ("SSE3", "roundss", "$9,%xmm0,%xmm0", ["SSE4.1"]),
    ("SSE3", "popcnt", "%eax,%eax", ["POPCNT"]),
    ("SSE41", "crc32l", "%eax,%ecx", ["SSE4.2"]),
    ("SSE3", "pmaxud", "%xmm0,%xmm1", ["SSE4.1"]),
    ("SSE3", "vmovd", "%xmm0,%eax", ["VEX encoding (AVX)"]),
    ("SSE3", "cvttps2dq", "%xmm0,%xmm0", []),
    ("SSE3", "packssdw", "%xmm1,%xmm0", []),
    ("SSE3", "tzcnt", "%eax,%eax", []),
    ("AVX10", "vroundps", "$9,%ymm0,%ymm0", []),
    ("AVX10", "vblendvps", "%ymm2,%ymm1,%ymm0,%ymm0", []),
    ("SSE41", "blendvps", "%xmm0,%xmm1,%xmm2", []),
]

# (copy, table prefix, routine, whether it is foreign to that table).
MEMBERSHIP = [
    ("SSE3", "__FunctionTable_", "__read4_2d_ff_normalized_linear_clamp_transposed_unorm16_rgbx_SSE3", True),
    ("SSE3", "__FunctionTableTransposed_", "__read_2d_ff_normalized_linear_clamp_transposed_unorm16_rgbx_SSE41", True),
    ("SSE3", "__FunctionTableTransposed_", "__illegal_sampler_mode__unknown_mip_mode", False),
    ("AVX10", "__FunctionTable_", "__write4_2d_fi_clamp_none_unorm16_rgbx_AVX10", False),
]


def selftest():
    failures = 0
    f = Findings()
    isa_findings(parse_objdump(SELFTEST_LISTING), LISTING_TABLES, f)
    got = f.keys()
    for key in sorted(LISTING_FINDINGS - got, key=str):
        print("selftest: expected finding missing: %s" % (key,))
        failures += 1
    for key in sorted(got - LISTING_FINDINGS, key=str):
        print("selftest: unexpected finding: %s" % (key,))
        failures += 1
    for copy, mnem, ops, want in CLASSIFIED:
        reasons = classify(copy, mnem, ops)
        if reasons != want:
            print("selftest: %s %s in %s classified %s, expected %s" % (mnem, ops, copy, reasons, want))
            failures += 1
    for copy, prefix, name, foreign in MEMBERSHIP:
        if bool(foreign_target(copy, prefix, [name])) != foreign:
            print("selftest: table membership of %s in %s%s misjudged" % (name, prefix, copy))
            failures += 1
    if base_name("foo_SSE3.constprop.0.isra.0") != "foo_SSE3" or copy_by_name("x_SSE41.cold") != "SSE41":
        print("selftest: clone suffixes not removed")
        failures += 1
    if failures:
        print("selftest: FAILED, %d problem(s)" % failures)
        return 1
    print("selftest: ok (%d findings of the listing, %d classified instructions)"
          % (len(LISTING_FINDINGS), len(CLASSIFIED)))
    return 0
