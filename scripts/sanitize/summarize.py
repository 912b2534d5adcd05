#!/usr/bin/env python3
"""Summarises the sanitizer reports of one run of scripts/sanitize.sh.

ThreadSanitizer's reports (tsan.<program>.<pid>) count by kind (data race, lock-order inversion...)
and the first frame of ours in the stacks of the accesses or lock acquisitions, else the first
library frame there; they are also counted per test program.

Each report is told by its kind (an AddressSanitizer error, a leak, an undefined behaviour) and the
first frame of its stack with a source file of the tree (ours: a library allocating on our code's
behalf counts as ours); a report without one counts by its first frame outside the sanitizer and
C/C++ runtimes, in a library. Prints the tests' figures, then one line per
distinct finding with how many reports it had.
  summarize.py <tree top> <findings folder> [<build folder>]
The build folder (default: the findings folder's parent) is where GCC's relative source paths
start; a relative path found under neither it nor the tree's top counts as a library's.
"""
import collections
import glob
import os
import re
import sys
import xml.etree.ElementTree as ET

top = os.path.realpath(sys.argv[1])
findings = sys.argv[2]

RUNTIME = re.compile(r"libasan|libubsan|liblsan|libstdc\+\+|libc\.so|libgcc_s|/sanitizer_common/|"
                     r"\b(operator new|operator delete|malloc|calloc|realloc|free|strdup|__interceptor_\w+)\b")
FRAME = re.compile(r"^\s*#\d+ 0x[0-9a-f]+ (?:in (?P<func>.+?) )?(?P<where>\S+)$")


build = os.path.realpath(sys.argv[3]) if len(sys.argv) > 3 else os.path.dirname(os.path.realpath(findings))


def in_tree(path):
    """The tree's file a frame's path names, or None. GCC writes the tree's files relative to the
    build folder; findings copied away from it still name them by the path below the tree's top."""
    candidates = [path if os.path.isabs(path) else os.path.join(build, path)]
    if not os.path.isabs(path):
        candidates.append(os.path.join(top, re.sub(r"^(\.\./|\./)+", "", path)))
    for candidate in candidates:
        real = os.path.realpath(candidate)
        if real.startswith(top + "/") and os.path.exists(real):
            return real
    return None


def owner(where):
    """"ours <file>" for a source file of the tree, "lib <name>" for a library, None for a header
    of the system (a template: the caller's frame tells more)."""
    path = where.split(":")[0].lstrip("(")
    if where.startswith("("):
        name = path.split("+")[0]
        # A library of ours, also a copy that a test installed elsewhere.
        for folder in ("lib", "bin"):
            if name != "<unknown module>" and os.path.isfile(os.path.join(build, folder, os.path.basename(name))):
                return "ours " + os.path.relpath(os.path.join(build, folder, os.path.basename(name)), top)
        return "lib " + (os.path.basename(name) if name != "<unknown module>" else "unloaded module")
    real = in_tree(path)
    if real:
        return "ours " + os.path.relpath(real, top)
    if os.path.realpath(path).startswith("/usr/include/"):
        return None
    return "lib " + os.path.basename(path)


def first_frame(lines):
    """The first frame of ours in the stack (a library allocating on our behalf counts as ours),
    else the first library frame."""
    first_lib = None
    for line in lines:
        if line.startswith("SUMMARY") or (line.startswith(("Direct leak", "Indirect leak")) and first_lib):
            break
        m = FRAME.match(line)
        if not m:
            continue
        func = m.group("func") or ""
        where = m.group("where")
        if RUNTIME.search(func) or RUNTIME.search(where):
            continue
        who = owner(where)
        if who is None:
            continue
        if who.startswith("ours"):
            return who, func
        if first_lib is None:
            first_lib = (who, func)
    return first_lib or ("unknown", "")


def reports(text):
    """Yields (kind, frame lines) for every report of one log file."""
    blocks = re.split(r"\n(?==+\n|\S+:\d+:\d+: runtime error)", text)
    for block in re.split(r"(?m)^(?=Direct leak|Indirect leak|==\d+==ERROR|\S+:\d+:\d+: runtime error)", text):
        head = block.splitlines()[0] if block.strip() else ""
        if head.startswith(("Direct leak", "Indirect leak")):
            yield ("leak (indirect)" if head.startswith("Indirect") else "leak"), block.splitlines()
        elif "ERROR: AddressSanitizer" in head:
            kind = re.search(r"AddressSanitizer: ([\w-]+)", head)
            yield "asan " + (kind.group(1) if kind else "error"), block.splitlines()
        elif "runtime error" in head:
            m = re.match(r"(\S+):(\d+):\d+: runtime error: (.*)", head)
            path = m.group(1) if m else ""
            where = owner(path) if path else "unknown"
            yield "ubsan " + (m.group(3)[:60] if m else ""), [f"    #0 0x0 in ? {path}:{m.group(2) if m else 0}"] + block.splitlines()[1:]
    del blocks


TSAN_FRAME = re.compile(r"^\s*#\d+ (?P<func>.+?) (?P<path>\S+) \((?P<module>[^)]*)\)$")
TSAN_RUNTIME = re.compile(r"libtsan|tsan_interceptors|/sanitizer_common/|libstdc\+\+|libc\.so|libgcc_s")
# The stacks that tell where a race or an inversion happens (not where its thread, mutex or memory
# was made, nor the sleep the runtime names as the only order between the accesses).
TSAN_ACCESS = re.compile(r"^\s+(Write|Read|Previous|Atomic|Mutex \S+ acquired|Mutex \S+ previously acquired)")
TSAN_OTHER = re.compile(r"^\s+(Location is|Thread T|Mutex \S+ \(|Mutex \S+ created|Cycle in|As if synchronized)")


def tsan_owner(path, module):
    if path != "<null>":
        path = re.sub(r"(:\d+)+$", "", path)
        real = in_tree(path)
        if real:
            return "ours " + os.path.relpath(real, top)
        if os.path.realpath(path).startswith("/usr/include/"):
            return None
    name = module.split("+")[0]
    return "lib " + (os.path.basename(name) if name else "unknown")


def tsan_first_frame(lines):
    """The first frame of ours in the access (or acquisition) stacks, else their first library
    frame; a report without such stacks (a thread leak) looks at all of its stacks."""
    for only_access in (True, False):
        first_lib = None
        in_access = not only_access
        for line in lines:
            if TSAN_ACCESS.match(line):
                in_access = True
                continue
            if only_access and TSAN_OTHER.match(line):
                in_access = False
                continue
            m = TSAN_FRAME.match(line)
            if not m or not in_access:
                continue
            func, path, module = m.group("func"), m.group("path"), m.group("module")
            if TSAN_RUNTIME.search(path) or TSAN_RUNTIME.search(module):
                continue
            who = tsan_owner(path, module)
            if who is None:
                continue
            if who.startswith("ours"):
                return who, func
            if first_lib is None:
                first_lib = (who, func)
        if first_lib:
            return first_lib
    return ("unknown", "")


def tsan_reports(text):
    """Yields (kind, lines) for every ThreadSanitizer report of one log file."""
    for block in re.split(r"(?m)^(?=WARNING: ThreadSanitizer: )", text):
        m = re.match(r"WARNING: ThreadSanitizer: (.+?)(?: \(pid=\d+\))?$", block.splitlines()[0]) \
            if block.startswith("WARNING") else None
        if m:
            kind = m.group(1).replace(" (potential deadlock)", "")
            yield "tsan " + kind, block.split("SUMMARY:")[0].splitlines()


tests = failed = 0
failures = []
junit = os.path.join(findings, "ctest.xml")
if os.path.exists(junit):
    for case in ET.parse(junit).getroot().iter("testcase"):
        tests += 1
        if case.get("status") not in ("run", None) or case.find("failure") is not None:
            failed += 1
            failures.append(case.get("name"))

distinct = collections.Counter()
processes = collections.Counter()
for path in sorted(glob.glob(os.path.join(findings, "asan.*")) + glob.glob(os.path.join(findings, "ubsan.*"))):
    with open(path, errors="replace") as f:
        text = f.read()
    seen = set()
    for kind, lines in reports(text):
        where, func = first_frame(lines)
        key = (kind.split(" (")[0] if kind.startswith("leak") else kind, where, func[:80])
        distinct[key] += 1
        seen.add(key)
    for key in seen:
        processes[key] += 1

per_program = collections.defaultdict(lambda: [0, 0])
for path in sorted(glob.glob(os.path.join(findings, "tsan.*"))):
    with open(path, errors="replace") as f:
        text = f.read()
    # tsan.<program>.<pid>
    program = os.path.basename(path)[len("tsan."):].rsplit(".", 1)[0]
    seen = set()
    for kind, lines in tsan_reports(text):
        where, func = tsan_first_frame(lines)
        key = (kind, where, func[:80])
        distinct[key] += 1
        seen.add(key)
        per_program[program][0 if where.startswith("ours") else 1] += 1
    for key in seen:
        processes[key] += 1

print(f"tests run: {tests}, failed: {failed}")
if per_program:
    print("ThreadSanitizer reports per program (ours, libraries):")
    for program, (mine, theirs) in sorted(per_program.items()):
        print(f"  {program:60} {mine}, {theirs}")
for name in failures:
    print(f"  failed: {name}")
ours = sum(1 for k in distinct if k[1].startswith("ours"))
print(f"distinct findings: {len(distinct)} (ours {ours}, libraries {len(distinct) - ours})")
for (kind, where, func), count in sorted(distinct.items(), key=lambda kv: (not kv[0][1].startswith("ours"), kv[0])):
    print(f"  {kind:28} {where:60} {func:50} reports {count}, processes {processes[(kind, where, func)]}")
