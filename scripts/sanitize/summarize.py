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
  summarize.py [--unsuppressed] <tree top> <findings folder> [<build folder>]
The build folder (default: the findings folder's parent) is where GCC's relative source paths
start; a relative path found under neither it nor the tree's top counts as a library's. A frame
that names only its module and offset (a library of ours without a symbol table entry, a module
the program had unloaded) is symbolized with addr2line.

A finding is ours when any frame of its stacks (for a race: the accesses and the block's
allocation) is in the tree; it fails its test. Suppression files must name functions, never a
whole module; each entry is checked for that. With --unsuppressed (the reports of a run without
suppressions, scripts/sanitize.sh --unsuppressed) every entry of the suppression files is matched
against the reports as the sanitizers match it (any frame of the stacks), and an entry that matches
a finding of ours is named: it would hide our own fault. Exits 1 then, or on a bad entry.
Programs whose leak stacks stop at a library before reaching a thread's start (the fast unwinder
does on libraries without frame pointers) have their failed tests written to
<findings>/truncated.txt, for a rerun with the full unwinder (scripts/sanitize.sh does it); the
rerun's reports (<findings>/full/) take their place. A program's tests are every test that runs it
(a split program runs as several); a program that no test runs (a studio or a helper that a test
starts) stands for every failed test whose own program wrote no report.
"""
import collections
import glob
import os
import re
import sys
import xml.etree.ElementTree as ET

import fnmatch
import json
import subprocess

args = sys.argv[1:]
unsuppressed = bool(args) and args[0] == "--unsuppressed"
if unsuppressed:
    args = args[1:]
top = os.path.realpath(args[0])
findings = args[1]
sanitize_dir = os.path.dirname(os.path.realpath(__file__))

RUNTIME = re.compile(r"libasan|libubsan|liblsan|libstdc\+\+|libc\.so|libgcc_s|/sanitizer_common/|"
                     r"\b(operator new|operator delete|malloc|calloc|realloc|free|strdup|__interceptor_\w+)\b")
# A frame without a function name reads "#3 0x7f.. (/path/libx.so+0x1234)", two spaces after the address.
FRAME = re.compile(r"^\s*#\d+ 0x[0-9a-f]+\s+(?:in (?P<func>.+?) )?(?P<where>\S+)$")
MODULE_OFFSET = re.compile(r"^\((?P<module>[^+()]+)\+(?P<offset>0x[0-9a-f]+)\)$")


build = os.path.realpath(args[2]) if len(args) > 2 else os.path.dirname(os.path.realpath(findings))

_symbols = {}


def symbolize(module, offset):
    """(function, "file:line") of an offset into a module, from its debug information, or None."""
    key = (module, offset)
    if key not in _symbols:
        _symbols[key] = None
        if os.path.isfile(module):
            try:
                out = subprocess.run(["addr2line", "-f", "-C", "-e", module, offset], capture_output=True,
                                     text=True, timeout=60).stdout.splitlines()
            except (OSError, subprocess.TimeoutExpired):
                out = []
            if len(out) >= 2 and out[0] != "??":
                _symbols[key] = (out[0], out[1].split(" ")[0])
    return _symbols[key]


def frame_of(line):
    """(function, where) of an AddressSanitizer or LeakSanitizer frame line, or None; a frame that
    names only its module is symbolized (where becomes its file:line when the module has one)."""
    m = FRAME.match(line)
    if not m:
        return None
    func, where = m.group("func") or "", m.group("where")
    mo = MODULE_OFFSET.match(where)
    # Only our own modules: a library's stripped one would name the nearest exported symbol.
    if not func and mo and (os.path.realpath(mo.group("module")).startswith((build + "/", top + "/"))):
        found = symbolize(mo.group("module"), mo.group("offset"))
        if found:
            func = found[0]
            if not found[1].startswith("??"):
                where = found[1]
    return func, where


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
        frame = frame_of(line)
        if not frame:
            continue
        func, where = frame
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
# glibc's frames are passed over as the runtime's (its string and stream calls allocate and copy for
# their caller), except those of state glibc keeps for itself under locks of its own: the time
# zone's, which mktime and localtime reload on any thread.
GLIBC_OWN_STATE = {"tzset_internal"}
# A test's stand-in for pthread_create (it hooks the threads a module starts) forwards to the real
# one, and so do the lock shim's frames that libobs's and its stock modules' own pthread_create
# calls pass (tests/support/tsan): the thread's starter is the frame below them.
THREAD_START = {"pthread_create", "obsFfmpegStartsThread", "obsOutputsStartsThread", "libobsStartsThread",
                "endOfCaptureThreadStarted"}
# The lock shim's stand-ins for Qt Core's lock calls: a lock taken there is its caller's, as it would
# be inside Qt Core without the shim.
SHIM_LOCKS = re.compile(r"^(QMutex|QBasicMutex|QRecursiveMutex|QReadWriteLock|QWaitCondition|QSemaphore)::")
SHIM_SOURCE = "tests/support/tsan/tsan-locks.cpp"


def bare_name(func):
    """A frame's function without its namespaces and parameters."""
    return re.sub(r"\(.*$", "", func.replace("(anonymous namespace)::", "")).split("::")[-1]


def tsan_owner(path, module):
    if path != "<null>":
        path = re.sub(r"(:\d+)+$", "", path)
        real = in_tree(path)
        if real:
            return "ours " + os.path.relpath(real, top)
        if os.path.realpath(path).startswith("/usr/include/"):
            return None
    name = os.path.basename(module.split("+")[0])
    # A library of ours that the report names without a source line.
    for folder in ("lib", "bin"):
        if name and os.path.isfile(os.path.join(build, folder, name)):
            return "ours " + os.path.relpath(os.path.join(build, folder, name), top)
    return "lib " + (name if name else "unknown")


def tsan_first_frame(lines):
    """The racing (or acquiring) frame of each access stack and the allocating frame of the block:
    the first that is neither the sanitizer's nor a system header's (a template inlined into its
    caller). The report is ours when one of them is ours; else it counts by the first of them, a
    library's. ThreadSanitizer's stacks hold only instrumented frames and the library frame that
    made the access, so a frame of ours further down (main, a test function) says only who called
    into the library. A report without such stacks (a thread leak) counts by all of its stacks."""
    for only_access in (True, False):
        first_lib = None
        in_access = not only_access
        head_done = False
        for line in lines:
            if TSAN_ACCESS.match(line) or TSAN_ALLOCATED.match(line):
                in_access = True
                head_done = False
                continue
            if only_access and TSAN_OTHER.match(line):
                in_access = False
                continue
            m = TSAN_FRAME.match(line)
            if not m or not in_access or head_done:
                continue
            func, path, module = m.group("func"), m.group("path"), m.group("module")
            if func in GLIBC_OWN_STATE and "libc.so" in module:
                who = "lib libc.so.6"
            elif TSAN_RUNTIME.search(path) or TSAN_RUNTIME.search(module) or bare_name(func) in THREAD_START:
                continue
            elif SHIM_LOCKS.match(func) and path.split(":")[0].endswith(SHIM_SOURCE):
                continue
            else:
                who = tsan_owner(path, module)
            if who is None:
                continue
            # A thread leak counts by the frame that started the thread.
            head_done = True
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


TSAN_ALLOCATED = re.compile(r"^\s+Location is heap block .* allocated by")
THREAD_ROOTS = {"main", "start_thread", "clone", "clone3", "__libc_start_main", "__libc_start_call_main", "_start"}
# scripts/sanitize.sh's malloc_context_size: a stack this long was cut by it, not by the unwinder.
CONTEXT_SIZE = 64
TSAN_TYPES = {"data race": "race", "heap-use-after-free": "race", "thread leak": "thread",
              "lock-order-inversion": "deadlock", "destroy of a locked mutex": "mutex",
              "unlock of an unlocked mutex": "mutex", "double lock of a mutex": "mutex",
              "signal-unsafe call inside of a signal": "signal", "signal handler spoils errno": "signal"}


def frames(kind, lines):
    """Every frame of a report as (function, where, ours), where ours tells the frame's owner."""
    out = []
    for line in lines:
        if kind.startswith("tsan"):
            m = TSAN_FRAME.match(line)
            if not m:
                continue
            who = tsan_owner(m.group("path"), m.group("module"))
            out.append((m.group("func"), m.group("path") + " " + m.group("module"), bool(who and who.startswith("ours"))))
        else:
            frame = frame_of(line)
            if not frame:
                continue
            if RUNTIME.search(frame[0]) or RUNTIME.search(frame[1]):
                out.append((frame[0], frame[1], False))
                continue
            who = owner(frame[1])
            out.append((frame[0], frame[1], bool(who and who.startswith("ours"))))
    return out


def suppression_type(kind):
    if kind.startswith("leak"):
        return "leak"
    if kind.startswith("tsan "):
        return TSAN_TYPES.get(kind[5:], "race")
    return None


excused_entries = []


def load_suppressions():
    """(file, line, type, pattern) of every entry, and the entries that name a whole module."""
    entries, bad = [], []
    for name in ("lsan.supp", "tsan.supp", "ubsan.supp"):
        path = os.path.join(sanitize_dir, name)
        if not os.path.exists(path):
            continue
        with open(path) as f:
            excused = False
            for number, line in enumerate(f, 1):
                text = line.strip()
                if text.startswith("# module:"):
                    # A module without symbols whose own threads start the finding: named as
                    # an exception, printed at every run.
                    excused = True
                    continue
                if not text or text.startswith("#"):
                    continue
                kind, _, pattern = text.partition(":")
                entry = (name, number, kind, pattern)
                # A module (libobs.so, swrast_dri.so, libpulsecommon) or a source path is no function.
                if re.search(r"\.so\b|/|^lib[\w+-]*$", pattern):
                    (excused_entries if excused else bad).append(entry)
                excused = False
                entries.append(entry)
    return entries, bad


def entry_matches(pattern, report_frames):
    """As the sanitizers match: the pattern (with * wildcards, anchors ^ and $) anywhere in the
    function, file or module of any frame."""
    glob_pattern = pattern
    glob_pattern = glob_pattern[1:] if glob_pattern.startswith("^") else "*" + glob_pattern
    glob_pattern = glob_pattern[:-1] if glob_pattern.endswith("$") else glob_pattern + "*"
    return any(fnmatch.fnmatchcase(func, glob_pattern) or fnmatch.fnmatchcase(where, glob_pattern)
               for func, where, _ in report_frames)


def allocated_by_us(kind, report_frames):
    """A leak whose first frame outside the runtimes and the system's headers is ours."""
    for func, where, ours in report_frames:
        if RUNTIME.search(func) or RUNTIME.search(where):
            continue
        if not ours and owner(where) is None:
            continue
        return ours
    return False


def truncated(kind, report_frames):
    """A leak stack that stops at a library short of a thread's start, with no frame of ours."""
    if not kind.startswith("leak") or not report_frames or any(ours for _, _, ours in report_frames):
        return False
    return len(report_frames) < CONTEXT_SIZE and report_frames[-1][0] not in THREAD_ROOTS


def program_of(path, prefix):
    """<exe> of <prefix>.<exe>.<pid> (log_exe_name), or the file's name without its pid."""
    name = os.path.basename(path)[len(prefix) + 1:]
    return name.rsplit(".", 1)[0] if "." in name else name


tests = failed = 0
failures = []
junit = os.path.join(findings, "ctest.xml")
if os.path.exists(junit):
    for case in ET.parse(junit).getroot().iter("testcase"):
        tests += 1
        if case.get("status") not in ("run", None) or case.find("failure") is not None:
            failed += 1
            failures.append(case.get("name"))

entries, bad_entries = load_suppressions()
entry_hits = collections.Counter()
entry_ours = collections.defaultdict(list)

# The programs rerun with the full unwinder: their first run's reports give way to the rerun's.
full_dir = os.path.join(findings, "full")
rerun = {program_of(p, "asan") for p in glob.glob(os.path.join(full_dir, "asan.*"))}
log_files = []
for folder in (findings, full_dir):
    for prefix in ("asan", "ubsan"):
        for path in sorted(glob.glob(os.path.join(folder, prefix + ".*"))):
            if folder == findings and program_of(path, prefix) in rerun:
                continue
            log_files.append((path, prefix))

distinct = collections.Counter()
processes = collections.Counter()
# program -> its distinct cut-short leak stacks (their frames as the reports name them)
cut_short = collections.defaultdict(set)


def judge(kind, key, lines, program):
    """Counts one report against the suppressions (in a run without them) and notes a stack cut short."""
    report_frames = frames(kind, lines)
    if truncated(kind, report_frames):
        cut_short[program].add(tuple((func, where) for func, where, _ in report_frames
                                     if not (RUNTIME.search(func) or RUNTIME.search(where))))
    if not unsuppressed:
        return
    wanted = suppression_type(kind)
    for entry in entries:
        if entry[2] == wanted and entry_matches(entry[3], report_frames):
            entry_hits[entry] += 1
            # An entry must not match a finding whose allocating frame (a leak's first frame
            # outside the runtimes) or racing frame (as the summary tells it) is ours.
            if allocated_by_us(kind, report_frames) if kind.startswith("leak") else key[1].startswith("ours"):
                entry_ours[entry].append(key)


for path, prefix in log_files:
    with open(path, errors="replace") as f:
        text = f.read()
    seen = set()
    for kind, lines in reports(text):
        where, func = first_frame(lines)
        key = (kind.split(" (")[0] if kind.startswith("leak") else kind, where, func[:80])
        distinct[key] += 1
        seen.add(key)
        judge(kind, key, lines, program_of(path, prefix))
    for key in seen:
        processes[key] += 1

# UBSan's runtime beside ASan's writes its reports to the program's standard error, not to its
# log_path: they are read from the tests' output that ctest keeps (a report ends its test, so the
# output is kept whole).
if os.path.exists(junit):
    for case in ET.parse(junit).getroot().iter("testcase"):
        seen = set()
        for kind, lines in reports(case.findtext("system-out") or ""):
            if not kind.startswith("ubsan"):
                continue
            where, func = first_frame(lines)
            key = (kind, where, func[:80])
            distinct[key] += 1
            seen.add(key)
            judge(kind, key, lines, case.get("name"))
        for key in seen:
            processes[key] += 1

per_program = collections.defaultdict(lambda: [0, 0])
# Each ThreadSanitizer finding's first report, shown in short when a test failed: the run's log is
# often all that is left of a failure on another machine.
examples = {}
for path in sorted(glob.glob(os.path.join(findings, "tsan.*"))):
    with open(path, errors="replace") as f:
        text = f.read()
    # tsan.<program>.<pid>
    program = program_of(path, "tsan")
    seen = set()
    for kind, lines in tsan_reports(text):
        where, func = tsan_first_frame(lines)
        key = (kind, where, func[:80])
        distinct[key] += 1
        seen.add(key)
        per_program[program][0 if where.startswith("ours") else 1] += 1
        examples.setdefault(key, (os.path.basename(path), lines))
        judge(kind, key, lines, program)
    for key in seen:
        processes[key] += 1


def short_report(lines, frames_each=4):
    """A report's headings, each with its first frames outside the sanitizer's runtime."""
    out, left = [], 0
    for line in lines[1:]:
        if TSAN_ACCESS.match(line) or TSAN_OTHER.match(line):
            out.append("      " + line.strip())
            left = frames_each
        elif left and TSAN_FRAME.match(line) and not TSAN_RUNTIME.search(line):
            out.append("        " + line.strip()[:160])
            left -= 1
    return out


def print_examples():
    """With a failed test, the first report of three findings, in short, at the very end of the
    output (the tail of a run's log is often all that is left of a failure on another machine):
    ours and then the rarest, the likeliest cause last, as a finding that every run has is seldom
    what failed this one."""
    if not (failures and examples):
        return
    print("the first report of each ThreadSanitizer finding, in short:")
    chosen = sorted(examples, key=lambda k: (not k[1].startswith("ours"), distinct[k], k))[:3]
    for key in reversed(chosen):
        name, lines = examples[key]
        print(f"  {key[0]} {key[1]} {key[2]} ({name})")
        for line in short_report(lines, 3)[:20]:
            print(line)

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






def test_programs():
    """ctest's tests and the program each runs (a split program runs as several tests)."""
    try:
        listing = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, capture_output=True,
                                 text=True, timeout=120).stdout
        return {test["name"]: os.path.basename((test.get("command") or [""])[0])
                for test in json.loads(listing).get("tests", [])}
    except (OSError, ValueError, subprocess.TimeoutExpired):
        return {}


def tests_of(programs, failed_tests, reported):
    """The failed tests that ran the programs; for a program no test runs (a studio or a helper a
    test started) every failed test whose own program wrote no report."""
    program_of_test = test_programs()
    run_by_tests = set(program_of_test.values())
    chosen = set()
    for program in programs:
        if program in run_by_tests:
            chosen.update(name for name in failed_tests if program_of_test.get(name) == program)
        else:
            chosen.update(name for name in failed_tests if program_of_test.get(name, name) not in reported)
    return sorted(chosen)


status = 0
pending = {program: stacks for program, stacks in cut_short.items() if program not in rerun}
reported = {program_of(path, prefix) for path, prefix in log_files}
again = tests_of(pending, set(failures), reported) if not rerun else []
with open(os.path.join(findings, "truncated.txt"), "w") as f:
    for name in again:
        f.write(name + "\n")
if pending:
    print(f"leak stacks cut short at a library, {len(set().union(*pending.values()))} distinct, in: "
          f"{' '.join(sorted(pending))}")
    if again:
        print(f"  their tests, to rerun with the full unwinder: {' '.join(again)}")
for name, number, kind, pattern in excused_entries:
    print(f"suppression {name}:{number} {kind}:{pattern} names a whole module (an exception, see its reason)")
for name, number, kind, pattern in bad_entries:
    print(f"suppression {name}:{number} {kind}:{pattern} names a module or a path, not a function")
    status = 1
if unsuppressed:
    print("suppressions against the reports of a run without them:")
    for entry in entries:
        name, number, kind, pattern = entry
        mark = "HIDES OURS" if entry_ours[entry] else ("unused" if not entry_hits[entry] else "ok")
        print(f"  {name}:{number:<4} {kind}:{pattern:50} reports {entry_hits[entry]:5}  {mark}")
        for key in sorted(set(entry_ours[entry]))[:5]:
            print(f"      {key[0]} {key[1]} {key[2]}")
        if entry_ours[entry]:
            status = 1
print_examples()
sys.exit(status)
