"""The levels of a RelWithDebInfo tree's compile lines (compile_commands.json): the product's
sources build at -O2 -g wherever they are compiled, also inside a test program, and every line
that takes the tests' shared header takes it at the level the header was made at (GCC ignores a
header of other flags, or crashes on one)."""
import json
import shlex
import sys


def level(arguments):
    optimisation, debug = "-O0", "-g0"
    for argument in arguments:
        if argument.startswith("-O"):
            optimisation = argument
        elif argument in ("-g", "-g0", "-g1", "-g2", "-g3"):
            debug = "-g2" if argument == "-g" else argument
    return optimisation, debug


def main(commands_file, top, header_target):
    commands = json.load(open(commands_file))
    header_file = "/%s.dir/cmake_pch.hxx.cxx" % header_target
    header_level = None
    for entry in commands:
        if entry["file"].endswith(header_file):
            header_level = level(shlex.split(entry["command"]))
    if header_level is None:
        sys.exit("no compile line of the shared header in " + commands_file)
    faults = []
    checked = 0
    for entry in commands:
        arguments = shlex.split(entry["command"])
        source = entry["file"]
        own = level(arguments)
        if "/%s.dir/cmake_pch.hxx" % header_target in entry["command"] and own != header_level:
            faults.append("%s: %s %s with the shared header made at %s %s" % ((source,) + own + header_level))
        if source.endswith(header_file):
            continue
        relative = source[len(top) + 1:] if source.startswith(top + "/") else None
        if relative is not None and "tests/" not in relative and own != ("-O2", "-g2"):
            faults.append("%s: the product's source at %s %s" % ((relative,) + own))
        checked += 1
    if faults:
        sys.exit("\n".join(faults))
    print("%d compile lines checked; the shared header at %s %s" % ((checked,) + header_level))


if __name__ == "__main__":
    main(*sys.argv[1:4])
