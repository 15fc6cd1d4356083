#!/usr/bin/env python3
"""Lists the code zelktool's drawing runs execute, for its link to place together (code-order.ld).

A run faults in the executable's code in blocks of 64 KiB around each function it calls; spread over
the whole binary, about a megabyte of code executed kept five resident. The list names every input
section that held code executed during the recorded runs, the code most runs share first; the link puts them at the
start of .text (tools/CMakeLists.txt), so that those runs touch as few blocks as possible. Code not
named follows in the linker's own order, so a stale list costs memory, never correctness.

Inputs: the linked zelktool, its link map (-Map), and callgrind profiles of runs of that same
binary (scripts/code-order makes them). Functions are found by name in the binary's symbol table,
then the input section holding each by address in the map: a function section by its name, code
of an archive member built without function sections by member and archive.

    tools/make_code_order.py ZELKTOOL ZELKTOOL.map CALLGRIND.OUT... > tools/zelktool/code-order.ld
"""
import bisect
import collections
import os
import re
import subprocess
import sys


def executed_costs(profiles, binary):
    """Self cost (instructions) of each function of `binary` that ran in the callgrind profiles, and
    in how many of them it ran."""
    binary = os.path.realpath(binary)
    cost = collections.Counter()
    runs = collections.Counter()
    for path in profiles:
        ran = set()
        obj = fn = None
        after_call = False
        with open(path, errors="replace") as f:
            for line in f:
                if line.startswith("ob="):
                    obj = line[3:].strip()
                elif line.startswith("fn="):
                    # A recursive activation is named NAME'2 and so on.
                    fn = re.sub(r"'\d+$", "", line[3:].strip()) if obj and os.path.realpath(obj) == binary else None
                    if fn:
                        cost[fn] += 0
                        ran.add(fn)
                elif line.startswith("calls="):
                    after_call = True
                elif line[:1].isdigit() or line[:1] in "+-*":
                    if after_call:
                        after_call = False  # the callee's inclusive cost, not this function's
                    elif fn:
                        fields = line.split()
                        if len(fields) >= 2:
                            cost[fn] += int(fields[1])
        runs.update(ran)
    return cost, runs


def symbol_addresses(binary):
    """Addresses of the code symbols of `binary`, by name (local names may occur several times)."""
    out = subprocess.run(["nm", "--defined-only", binary], check=True, capture_output=True, text=True).stdout
    addresses = collections.defaultdict(list)
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in "tTwWiI":
            addresses[fields[2]].append(int(fields[0], 16))
    return addresses


def code_sections(map_path):
    """The input sections of the map's code, sorted by address: (start, size, section, file)."""
    sections = []
    pending = None
    in_text = False
    with open(map_path, errors="replace") as f:
        for line in f:
            if not line.startswith(" "):
                # An output section starts at column 0; only code output sections are read.
                in_text = line.startswith(".text") or line.startswith(".init") or line.startswith(".fini")
                pending = None
                continue
            if not in_text:
                continue
            m = re.match(r"^ (\.text\S*)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
            if m:
                sections.append((int(m.group(2), 16), int(m.group(3), 16), m.group(1), m.group(4).strip()))
                pending = None
                continue
            m = re.match(r"^ (\.text\S*)$", line)
            if m:
                pending = m.group(1)  # a long name: its address follows on the next line
                continue
            if pending:
                m = re.match(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
                if m:
                    sections.append((int(m.group(1), 16), int(m.group(2), 16), pending, m.group(3).strip()))
                pending = None
    return sorted(s for s in sections if s[1] > 0)


def section_pattern(name, file):
    """The linker script's input section description for one input section."""
    if name != ".text":
        return f"*({name})"
    # An archive member compiled without function sections: only its own .text.
    m = re.match(r"^(.*/)?([^/(]+\.a)\(([^)]+)\)$", file)
    if m:
        return f"*{m.group(2)}:{m.group(3)}(.text)"
    return f"*{os.path.basename(file)}(.text)"


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    binary, map_path, profiles = sys.argv[1], sys.argv[2], sys.argv[3:]
    costs, runs = executed_costs(profiles, binary)
    addresses = symbol_addresses(binary)
    sections = code_sections(map_path)
    starts = [s[0] for s in sections]

    heat = collections.Counter()
    shared = collections.Counter()
    unplaced = 0
    for fn, cost in costs.items():
        found = False
        for address in addresses.get(fn, []):
            i = bisect.bisect_right(starts, address) - 1
            if i >= 0 and address < sections[i][0] + sections[i][1]:
                start, size, name, file = sections[i]
                pattern = section_pattern(name, file)
                heat[pattern] += cost
                shared[pattern] = max(shared[pattern], runs[fn])
                found = True
        unplaced += not found

    # The code every run executes first (start-up, the page, text), then the code fewer runs need
    # (pictures, shadings), hottest first within each: a run drawing only text stops short of
    # the rest.
    patterns = sorted(heat, key=lambda p: (-shared[p], -heat[p], p))
    print("/* The code zelktool's drawing runs execute, the code most runs share first, hottest first")
    print("   among those; placed at the start of .text.")
    print("   Written by scripts/code-order (tools/make_code_order.py); regenerate it after large changes. */")
    for p in patterns:
        print(p)
    print(f"make_code_order: {len(patterns)} sections from {len(costs)} functions executed "
          f"({unplaced} not found in the map)", file=sys.stderr)


if __name__ == "__main__":
    main()
