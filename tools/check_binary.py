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

The checks live in tools/binary_checks/: elf.py (ELF facts and the library's names),
findings.py, exports.py, init.py, isa.py and selftest.py. Python 3 standard library only.
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from binary_checks.elf import ToolError, sanitized  # noqa: E402
from binary_checks.exports import check_exports  # noqa: E402
from binary_checks.init import check_init  # noqa: E402
from binary_checks.isa import check_isa  # noqa: E402
from binary_checks.selftest import selftest  # noqa: E402

SKIP = 77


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
