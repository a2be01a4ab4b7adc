#!/usr/bin/env python3
"""Instructions of one span read call beside one four-lane read of the same group, by callgrind.

    tools/span_cost.py                                           # the build in build/
    tools/span_cost.py --lib ../old/build/libunorm16_rgbx.so     # another build's routines

For each path, copy and layout, build/bench/u16_span_cost makes one call per run and callgrind
counts the instructions of that routine alone (--toggle-collect on its local symbol): a span of
4 pixels, of 8 and of --far pixels, and one four-lane read (slot kRead4_2d + sampler of the same
table) of the span's first group. Printed per case:
    span4      a 4-pixel span (one group)
    read4      one four-lane read of that group
    span4-read4  what the span adds to the read it replaces, once per call
    +group     span(8) - span(4): the second group
    per group  (span(far) - span(4)) / (far / 4 - 1): a further group, averaged
    fixed      span4 - per group: the cost of a call beyond its one group at that rate
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# name, sampler, origin and step
PATHS = [
    ("nearest_row", 1, (100.25, 10.5, 1, 0)),
    ("linear_edge_row_blend_x", 18, (100.75, 10.5, 1, 0)),
    ("linear_edge_row_centre", 18, (100.5, 10.5, 1, 0)),
    ("linear_edge_row_blend", 18, (100.75, 10.25, 1, 0)),
    ("linear_edge_row_leftward", 18, (200.75, 10.25, -1, 0)),
    ("linear_border_row_blend", 17, (100.75, 10.25, 1, 0)),
    ("linear_border_row_leftward", 17, (200.75, 10.25, -1, 0)),
]
COPIES = ["AVX10", "SSE41", "SSE3"]
LAYOUTS = ["plain", "planes"]


def args_of(copy, layout, kind, sampler, line, count):
    return [copy, layout, kind, str(sampler)] + [repr(float(v)) for v in line] + [str(count)]


_symbols = {}  # library -> {offset: local symbol}


def routine(binary, env, argv):
    """The name of the routine u16_span_cost calls: it prints the routine's offset and library
    (one native run), nm names the symbol at that offset."""
    out = subprocess.run([binary] + argv, env=env, check=True, capture_output=True, text=True).stdout
    offset, lib = out.split(maxsplit=1)
    lib = lib.strip()
    if lib not in _symbols:
        nm = subprocess.run(["nm", "--defined-only", lib], check=True, capture_output=True, text=True).stdout
        table = {}
        for line in nm.splitlines():
            p = line.split()
            if len(p) == 3 and p[1] in "tT":
                table.setdefault(int(p[0], 16), p[2])
        _symbols[lib] = table
    return _symbols[lib][int(offset, 16)]


def instructions(binary, env, argv, sym, tmp):
    """Ir of one call of `sym` under callgrind."""
    fd, out = tempfile.mkstemp(dir=tmp, suffix=".cg")
    os.close(fd)
    subprocess.run(["valgrind", "--tool=callgrind", "--toggle-collect=" + sym, "--callgrind-out-file=" + out,
                    binary] + argv, env=env, check=True, capture_output=True)
    with open(out) as f:
        m = re.search(r"^totals:\s+(\d+)", f.read(), re.M)
    return int(m.group(1))


def measure(binary, env, copy, layout, path, far, tmp):
    name, sampler, line = path
    span_sym = routine(binary, env, args_of(copy, layout, "span", sampler, line, 4))
    read_sym = routine(binary, env, args_of(copy, layout, "read4", sampler, line, 4))
    ir = {n: instructions(binary, env, args_of(copy, layout, "span", sampler, line, n), span_sym, tmp)
          for n in (4, 8, far)}
    ir["read4"] = instructions(binary, env, args_of(copy, layout, "read4", sampler, line, 4), read_sym, tmp)
    return ir


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--bin", default=os.path.join(ROOT, "build", "bench", "u16_span_cost"))
    ap.add_argument("--lib", help="measure this libunorm16_rgbx.so instead of the linked build")
    ap.add_argument("--far", type=int, default=64, help="the longer span for the cost per group (default 64)")
    ap.add_argument("-j", "--jobs", type=int, default=min(8, os.cpu_count() or 1))
    a = ap.parse_args()
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # quiet when piped into head
    if not shutil.which("valgrind"):
        sys.exit("span_cost.py: valgrind is not installed")
    if a.far < 8 or a.far % 4:
        sys.exit("span_cost.py: --far must be a multiple of 4, at least 8")
    env = dict(os.environ)
    env.pop("U16_BENCH_COMPARE", None)
    if a.lib:
        env["U16_BENCH_COMPARE"] = os.path.abspath(a.lib)

    cases = [(layout, copy, path) for layout in LAYOUTS for path in PATHS for copy in COPIES]
    with tempfile.TemporaryDirectory() as tmp, concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        layout, copy, path = cases[0]  # reads the library's symbols before the threads share them
        routine(a.bin, env, args_of(copy, layout, "span", path[1], path[2], 4))
        jobs = [pool.submit(measure, a.bin, env, copy, layout, path, a.far, tmp) for layout, copy, path in cases]
        results = [j.result() for j in jobs]

    print(f"instructions per call of the routines in {', '.join(sorted(_symbols))}; per group over 4..{a.far} pixels")
    print(f"{'layout':<7} {'copy':<6} {'path':<24} {'span4':>6} {'read4':>6} {'span4-read4':>11} "
          f"{'+group':>7} {'per group':>9} {'fixed':>6}")
    for (layout, copy, path), ir in zip(cases, results):
        per = (ir[a.far] - ir[4]) / (a.far // 4 - 1)
        print(f"{layout:<7} {copy:<6} {path[0]:<24} {ir[4]:>6} {ir['read4']:>6} {ir[4] - ir['read4']:>11} "
              f"{ir[8] - ir[4]:>7} {per:>9.1f} {ir[4] - per:>6.0f}")


if __name__ == "__main__":
    main()
