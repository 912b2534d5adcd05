#!/usr/bin/env python3
"""Prints the program (build target) each named ctest test runs, one a line, each once.
  test-programs.py <build tree> <test name>...
Read from the tree's CTestTestfile.cmake files, which name a test's program before it is built
(ctest's own listing leaves out the command of a program not built yet). A split test's part runs
its whole program; fuzz_<name>_corpus runs fuzz_<name>_replay; a name the tree does not hold is
printed as it stands (the build then says it has no such target)."""
import os
import re
import sys

ADD_TEST = re.compile(r'^add_test\(\[=\[(.+?)\]=\] "([^"]+)"', re.M)


def programs(build):
    found = {}
    for folder, _, files in os.walk(build):
        if "CTestTestfile.cmake" not in files:
            continue
        with open(os.path.join(folder, "CTestTestfile.cmake"), encoding="utf-8") as f:
            for name, command in ADD_TEST.findall(f.read()):
                found[name] = os.path.basename(command)
    return found


def main(argv):
    known = programs(argv[1])
    wanted = []
    for name in argv[2:]:
        program = known.get(name, re.sub(r"^(fuzz_.*)_corpus$", r"\1_replay", name))
        if program not in wanted:
            wanted.append(program)
    print("\n".join(sorted(wanted)))


if __name__ == "__main__":
    main(sys.argv)
