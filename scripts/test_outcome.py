#!/usr/bin/env python3
"""What a test run leaves to be judged beyond ctest's own verdict (scripts/test.sh).

  test_outcome.py unstable <tests/unstable.txt>
      prints the list of tests known to be unstable, with their causes.
  test_outcome.py reruns <tests/unstable.txt> <failed tests file> <rerun status>
      judges the tests that failed in the parallel run and passed alone: exit 1 when any of them
      is not on the list.
  test_outcome.py skips <ctest log>...
      counts the skipped test functions by reason; exit 1 when a reason is not of an allowed kind.
  test_outcome.py snapshot <file> <folder>...
      writes the entries of the folders.
  test_outcome.py leftovers <run id> <snapshot file> <folder>...
      names the processes of the run (TVC_TEST_RUN=<run id> in their environment) and the entries
      of the folders that the run left; exit 1 when there is any.
"""
import collections
import os
import re
import sys
import time

# The reasons a skip may give (tests/support/TestSkip.h); a second user is lacking only when the
# tests do not run as root.
ALLOWED = ("needs hardware this machine lacks: ", "needs a second file system: ")
OTHER_USER = "needs a second user: "

SKIP = re.compile(r"^SKIP   : (\S+?)::(\w+)\((.*)$")
KINDS = ALLOWED + (OTHER_USER, "not under a sanitizer: ")
TEST = re.compile(r"^\d+/\d+ Test: (\S+)$")


def read_unstable(path):
    """{test: cause} from the list: one test a line, its name and then its known cause."""
    entries = {}
    if not os.path.exists(path):
        return entries
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            name, _, cause = line.partition(" ")
            entries[name] = cause.strip()
    return entries


def unstable(path):
    entries = read_unstable(path)
    if not entries:
        print("test.sh: tests known to be unstable (tests/unstable.txt): none")
        return 0
    print(f"test.sh: tests known to be unstable (tests/unstable.txt): {len(entries)}")
    for name, cause in sorted(entries.items()):
        print(f"  {name}: {cause or '(no cause given)'}")
    return 0


def failed_names(path):
    names = []
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                _, _, name = line.strip().partition(":")
                if name:
                    names.append(name)
    return names


def reruns(list_path, failed_path, rerun_status):
    entries = read_unstable(list_path)
    failed = failed_names(failed_path)
    if int(rerun_status) != 0:
        return int(rerun_status)
    status = 0
    for name in failed:
        if name in entries:
            print(f"test.sh: {name} failed in the parallel run and passed alone; it is listed as "
                  f"unstable: {entries[name]}")
        else:
            print(f"test.sh: FAILED: {name} passed only on its rerun (a fault of load or timing, "
                  f"to be mended; tests/unstable.txt lists the known ones)")
            status = 1
    return status


def allowed(reason, root):
    if reason.startswith(ALLOWED):
        return True
    return reason.startswith(OTHER_USER) and not root


def split_tag(rest):
    """(data tag, reason) of "tag) reason": a tag may hold ") " itself, so a reason of a known
    kind is looked for first."""
    for kind in KINDS:
        at = rest.find(") " + kind)
        if at >= 0:
            return rest[:at], rest[at + 2:].strip()
    tag, _, reason = rest.partition(") ")
    return tag, reason.strip()


def skips(logs, root=None):
    if root is None:
        root = os.geteuid() == 0
    found = []  # (test, function, tag, reason)
    for log in logs:
        if not os.path.exists(log):
            continue
        test = "?"
        with open(log, encoding="utf-8", errors="replace") as f:
            for line in f:
                line = line.rstrip("\n")
                m = TEST.match(line)
                if m:
                    test = m.group(1)
                    continue
                m = SKIP.match(line)
                if m:
                    tag, reason = split_tag(m.group(3))
                    found.append((test, m.group(2), tag, reason))
    # A test run twice (its rerun) counts once.
    found = sorted(set(found))
    by_reason = collections.defaultdict(list)
    for test, function, tag, reason in found:
        by_reason[reason].append(f"{test} {function}" + (f"({tag})" if tag else ""))
    print(f"test.sh: {len(found)} test function(s) skipped")
    status = 0
    for reason in sorted(by_reason):
        ok = allowed(reason, root)
        mark = "" if ok else "NOT ALLOWED: "
        print(f"  {mark}{reason}: {len(by_reason[reason])}")
        for where in by_reason[reason]:
            print(f"    {where}")
        if not ok:
            status = 1
    if status:
        print("test.sh: FAILED: a skip for a reason that is not something this machine lacks "
              "(tests/support/TestSkip.h)")
    return status


def entries(folders):
    result = set()
    for folder in folders:
        try:
            for name in os.listdir(folder):
                result.add(os.path.join(folder, name))
        except OSError:
            pass
    return result


def snapshot(path, folders):
    with open(path, "w", encoding="utf-8") as f:
        for entry in sorted(entries(folders)):
            f.write(entry + "\n")
    return 0


def run_processes(run_id):
    marker = f"TVC_TEST_RUN={run_id}".encode()
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit() or int(pid) == os.getpid():
            continue
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if marker not in f.read().split(b"\0"):
                    continue
            with open(f"/proc/{pid}/stat", "rb") as f:
                state = f.read().rsplit(b")", 1)[1].split()[0]
            if state == b"Z":
                continue
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue
        found.append((int(pid), command))
    return found


# Entries a library leaves that no code of ours makes, each with why it is not the run's fault.
# They are named in the output, but do not fail the run.
LIBRARY_LEFTOVERS = (
    # Qt WebEngine's Chromium makes its shared memory as a file in /dev/shm and unlinks it at once;
    # a Chromium child ended between the two (its browser ends renderers with SIGTERM at shutdown)
    # leaves the empty-named file behind. It holds nothing of ours.
    (re.compile(r"^/dev/shm/\.org\.chromium\.Chromium\.[A-Za-z0-9]{6}$"), "Chromium's shared memory"),
)


def library_leftover(entry):
    for pattern, owner in LIBRARY_LEFTOVERS:
        if pattern.search(entry):
            return owner
    return None


def leftovers(run_id, snapshot_path, folders, grace=10.0):
    # A process may be ending just after its test: a few seconds' grace.
    deadline = time.monotonic() + grace
    processes = run_processes(run_id)
    while processes and time.monotonic() < deadline:
        time.sleep(0.5)
        processes = run_processes(run_id)
    status = 0
    for pid, command in processes:
        print(f"test.sh: FAILED: process {pid} of the run is left after it: {command}")
        status = 1
    # They are ended, so that the next run starts on a quiet machine.
    for pid, _ in processes:
        try:
            os.kill(pid, 9)
        except OSError:
            pass
    with open(snapshot_path, encoding="utf-8") as f:
        before = {line.rstrip("\n") for line in f}
    ignore = os.environ.get("TVC_TEST_LEFTOVERS_IGNORE")
    ignored = re.compile(ignore) if ignore else None
    # The test programs' private trees: those of the run are listed (TVC_TEST_RUN_TREES); another
    # run's on the same machine are not this run's to judge.
    trees_file = os.environ.get("TVC_TEST_RUN_TREES")
    trees = None
    if trees_file and os.path.exists(trees_file):
        with open(trees_file, encoding="utf-8") as f:
            trees = {line.strip() for line in f if line.strip()}
    for entry in sorted(entries(folders) - before):
        if ignored and ignored.search(entry):
            continue
        if trees is not None and os.path.basename(entry).startswith("tvc-test-") and entry not in trees:
            continue
        owner = library_leftover(entry)
        if owner:
            print(f"test.sh: left by a library ({owner}), not failed: {entry}")
            continue
        print(f"test.sh: FAILED: {entry} was made during the run and is left after it")
        status = 1
    return status


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    verb, args = argv[1], argv[2:]
    if verb == "unstable":
        return unstable(args[0])
    if verb == "reruns":
        return reruns(args[0], args[1], args[2])
    if verb == "skips":
        return skips(args)
    if verb == "snapshot":
        return snapshot(args[0], args[1:])
    if verb == "leftovers":
        return leftovers(args[0], args[1], args[2:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
