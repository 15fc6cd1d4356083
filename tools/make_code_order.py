#!/usr/bin/env python3
"""Lists the code and the constants zelktool's drawing runs use, for its link to place together.

A run faults in the executable in blocks of 64 KiB around each page it touches; spread over the
whole binary, about a megabyte of code executed kept five resident, and under 200 KiB of constants
read kept most of the 900 KiB of .rodata. code-order.ld names every input section that held code
executed during the recorded runs, rodata-order.ld every input section of constants they read; the
sections most runs share come first, then the hottest (code) or the lowest addressed (constants).
The link puts them at the start of .text and .rodata (tools/CMakeLists.txt). Sections not named
follow in the linker's own order, so stale lists cost memory, never correctness.

scripts/code-order records the runs of a release zelktool linked with its map (-Map): callgrind
profiles for the code, valgrind's lackey traces (through `reads`) for the constants. Functions are
found by name in the binary's symbol table, then the input section holding each by address in
the map: a function section by its name, code of an archive member built without function
sections by member and archive. Constants are found by the addresses read.

    tools/make_code_order.py reads ZELKTOOL.map < LACKEY-TRACE > READS
    tools/make_code_order.py write ZELKTOOL ZELKTOOL.map OUT-DIR CALLGRIND.OUT... --reads READS...
"""
import bisect
import collections
import os
import re
import subprocess
import sys

# Where valgrind loads a position-independent executable on x86-64 (lackey's addresses are the
# process's own).
VALGRIND_LOAD_ADDRESS = 0x108000
LINE = 64

HEADER = "   Written by scripts/code-order (tools/make_code_order.py); regenerate it after large changes. */\n"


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


def map_sections(map_path, outputs, prefix):
    """The input sections named `prefix`... of the map's output sections `outputs`, sorted by
    address: (start, size, section, file); and the output sections' own (start, size)."""
    sections = []
    extents = {}
    pending = None
    current = None
    with open(map_path, errors="replace") as f:
        for line in f:
            if not line.startswith(" "):
                # An output section starts at column 0, with its address and size on that line.
                fields = line.split()
                current = fields[0] if fields and fields[0] in outputs else None
                if current and len(fields) >= 3 and fields[1].startswith("0x"):
                    extents[current] = (int(fields[1], 16), int(fields[2], 16))
                pending = None
                continue
            if not current:
                continue
            m = re.match(r"^ (" + re.escape(prefix) + r"\S*)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
            if m:
                sections.append((int(m.group(2), 16), int(m.group(3), 16), m.group(1), m.group(4).strip()))
                pending = None
                continue
            m = re.match(r"^ (" + re.escape(prefix) + r"\S*)$", line)
            if m:
                pending = m.group(1)  # a long name: its address follows on the next line
                continue
            if pending:
                m = re.match(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
                if m:
                    sections.append((int(m.group(1), 16), int(m.group(2), 16), pending, m.group(3).strip()))
                pending = None
    return sorted(s for s in sections if s[1] > 0), extents


def file_pattern(file):
    """The linker script's file name pattern for one input file, an archive member or an object."""
    m = re.match(r"^(.*/)?([^/(]+\.a)\(([^)]+)\)$", file)
    if m:
        return f"*{m.group(2)}:{m.group(3)}"
    return f"*{os.path.basename(file)}"


def code_pattern(name, file):
    """The linker script's input section description for one input section of code."""
    if name != ".text":
        return f"*({name})"
    # An archive member compiled without function sections: only its own .text.
    return f"{file_pattern(file)}(.text)"


def sections_at(sections, starts, address, length=1):
    """The sections that overlap [address, address + length)."""
    i = bisect.bisect_right(starts, address + length - 1) - 1
    while i >= 0 and sections[i][0] + sections[i][1] > address:
        yield sections[i]
        i -= 1


def reads(map_path):
    """Reads a lackey trace (--trace-mem=yes) from stdin and prints the lines of .rodata it read."""
    _, extents = map_sections(map_path, {".rodata"}, ".rodata")
    start, size = extents[".rodata"]
    low, high = VALGRIND_LOAD_ADDRESS + start, VALGRIND_LOAD_ADDRESS + start + size
    seen = set()
    access = re.compile(rb"^ [LMS] ([0-9a-f]+),(\d+)", re.M)
    tail = b""
    while True:
        chunk = sys.stdin.buffer.read(1 << 22)
        if not chunk:
            break
        chunk = tail + chunk
        cut = chunk.rfind(b"\n") + 1
        tail = chunk[cut:]
        for m in access.finditer(chunk, 0, cut):
            address = int(m.group(1), 16)
            if low <= address < high:
                last = address + max(int(m.group(2)), 1) - 1
                for line in range(address // LINE, last // LINE + 1):
                    seen.add(line)
    for line in sorted(seen):
        print(f"{line * LINE - VALGRIND_LOAD_ADDRESS:x}")


def write(binary, map_path, out_dir, profiles, read_lists):
    costs, runs = executed_costs(profiles, binary)
    addresses = symbol_addresses(binary)
    code, _ = map_sections(map_path, {".text", ".init", ".fini"}, ".text")
    code_starts = [s[0] for s in code]

    heat = collections.Counter()
    shared = collections.Counter()
    unplaced = 0
    for fn, cost in costs.items():
        found = False
        # Code without a symbol (the C runtime's start files) is named by its address.
        for address in [int(fn, 16)] if fn.startswith("0x") else addresses.get(fn, []):
            for start, size, name, file in sections_at(code, code_starts, address):
                pattern = code_pattern(name, file)
                heat[pattern] += cost
                shared[pattern] = max(shared[pattern], runs[fn])
                found = True
        unplaced += not found

    # The code every run executes first (start-up, the page, text), then the code fewer runs need
    # (pictures, shadings), hottest first within each: a run drawing only text stops short of
    # the rest.
    patterns = sorted(heat, key=lambda p: (-shared[p], -heat[p], p))
    with open(os.path.join(out_dir, "code-order.ld"), "w") as out:
        out.write("/* The code zelktool's drawing runs execute, the code most runs share first, hottest first\n"
                  "   among those; placed at the start of .text.\n" + HEADER)
        out.writelines(p + "\n" for p in patterns)

    constants, _ = map_sections(map_path, {".rodata"}, ".rodata")
    constant_starts = [s[0] for s in constants]
    first = {}
    read_by = collections.Counter()
    for path in read_lists:
        read = set()
        with open(path) as f:
            for line in f:
                for start, size, name, file in sections_at(constants, constant_starts, int(line, 16), LINE):
                    pattern = f"{file_pattern(file)}({name})"
                    read.add(pattern)
                    first[pattern] = min(first.get(pattern, start), start)
        read_by.update(read)
    constant_patterns = sorted(read_by, key=lambda p: (-read_by[p], first[p], p))
    with open(os.path.join(out_dir, "rodata-order.ld"), "w") as out:
        out.write("/* The constants zelktool's drawing runs read, those most runs share first; placed at the\n"
                  "   start of .rodata.\n" + HEADER)
        out.writelines(p + "\n" for p in constant_patterns)
    print(f"make_code_order: {len(patterns)} code sections from {len(costs)} functions executed "
          f"({unplaced} not found in the map), {len(constant_patterns)} sections of constants read",
          file=sys.stderr)


def main():
    args = sys.argv[1:]
    if len(args) == 2 and args[0] == "reads":
        reads(args[1])
    elif len(args) >= 5 and args[0] == "write" and "--reads" in args:
        split = args.index("--reads")
        binary, map_path, out_dir = args[1:4]
        write(binary, map_path, out_dir, args[4:split], args[split + 1:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
