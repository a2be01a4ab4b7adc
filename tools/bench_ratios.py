#!/usr/bin/env python3
"""Ratios of the span benchmarks from Google Benchmark's JSON output.

    build/bench/u16_bench --benchmark_filter='^span_' --benchmark_min_time=0.05 \
        --benchmark_out=spans.json --benchmark_out_format=json
    tools/bench_ratios.py spans.json             # one line per layout/path/start/count/copy
    tools/bench_ratios.py spans.json --summary   # worst and best loop/span over copies and layouts

Per case: the span's time, read4_loop time / span time (how much the span saves over the
four-lane loop), span time / memcpy time of the same output bytes (how far it is from the
floor), and, where U16_BENCH_COMPARE added "@compare" entries, new/old time of the span and of
the loop. With --benchmark_repetitions the median of the repetitions is taken.
"""
import argparse
import json
import re
import signal
import statistics
import sys

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
COMPARE = "@compare"
COPY_ORDER = {"AVX10": 0, "SSE41": 1, "SSE3": 2}


def load_times(path):
    """name -> time in ns (median of the repetitions, or the median aggregate)."""
    runs, medians = {}, {}
    with open(path) as f:
        for b in json.load(f)["benchmarks"]:
            t = b["real_time"] * UNIT_NS[b.get("time_unit", "ns")]
            if b.get("run_type") == "aggregate":
                if b.get("aggregate_name") == "median":
                    medians[b["run_name"]] = t
            else:
                runs.setdefault(b["name"], []).append(t)
    times = {n: statistics.median(ts) for n, ts in runs.items()}
    for n, t in medians.items():
        times.setdefault(n, t)
    return times


def parse(times):
    """Splits the names of bench_common.h: spans[(layout, path, start, count, copy, kind)] and
    floors[(layout, count)]."""
    spans, floors = {}, {}
    for name, t in times.items():
        p = name.split("/")
        if len(p) == 3 and p[1] == "memcpy":
            floors[(p[0], int(p[2]))] = t
        elif len(p) == 6 and p[0].startswith("span_"):
            spans[(p[0], p[1], p[2], int(p[3]), p[4], p[5])] = t
    return spans, floors


def ratio(a, b):
    return a / b if a is not None and b else None


def fmt(v, width=8, digits=2):
    return f"{v:{width}.{digits}f}" if v is not None else " " * (width - 1) + "-"


def table(spans, floors, pattern):
    cases = sorted({k[:5] for k in spans if not k[4].endswith(COMPARE)},
                   key=lambda k: (k[:4], COPY_ORDER.get(k[4], 9), k[4]))
    compare = any(k[4].endswith(COMPARE) for k in spans)
    head = f"{'layout':<12} {'path':<28} {'start':<9} {'count':>5} {'copy':<6} {'span ns':>9} {'loop/span':>9} {'span/memcpy':>11}"
    if compare:
        head += f" {'span new/old':>12} {'loop new/old':>12}"
    print(head)
    for lay, path, start, count, copy in cases:
        if pattern and not re.search(pattern, "/".join(map(str, (lay, path, start, count, copy)))):
            continue
        get = lambda c, kind: spans.get((lay, path, start, count, c, kind))
        span, loop = get(copy, "span"), get(copy, "read4_loop")
        line = (f"{lay:<12} {path:<28} {start:<9} {count:>5} {copy:<6} {fmt(span, 9, 1)} "
                f"{fmt(ratio(loop, span), 9)} {fmt(ratio(span, floors.get((lay, count))), 11)}")
        if compare:
            old = copy + COMPARE
            line += f" {fmt(ratio(span, get(old, 'span')), 12, 3)} {fmt(ratio(loop, get(old, 'read4_loop')), 12, 3)}"
        print(line)


def summary(spans, pattern):
    """Per path, start and count: the lowest and the highest loop/span over copies and layouts."""
    groups = {}
    for (lay, path, start, count, copy, kind), span in spans.items():
        if kind != "span" or copy.endswith(COMPARE):
            continue
        loop = spans.get((lay, path, start, count, copy, "read4_loop"))
        if loop and (not pattern or re.search(pattern, f"{path}/{start}/{count}")):
            groups.setdefault((path, start, count), []).append((loop / span, f"{lay[5:]}/{copy}"))
    print(f"{'path':<28} {'start':<9} {'count':>5} {'worst loop/span':>26} {'best loop/span':>26}")
    for key in sorted(groups):
        lo, hi = min(groups[key]), max(groups[key])
        print(f"{key[0]:<28} {key[1]:<9} {key[2]:>5} {lo[0]:8.2f} {lo[1]:>17} {hi[0]:8.2f} {hi[1]:>17}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("json", help="Google Benchmark JSON output")
    ap.add_argument("--summary", action="store_true", help="worst and best loop/span per path/start/count")
    ap.add_argument("--filter", help="regular expression on layout/path/start/count/copy")
    a = ap.parse_args()
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # quiet when piped into head
    spans, floors = parse(load_times(a.json))
    if not spans:
        sys.exit("no span benchmarks in " + a.json)
    if a.summary:
        summary(spans, a.filter)
    else:
        table(spans, floors, a.filter)


if __name__ == "__main__":
    main()
