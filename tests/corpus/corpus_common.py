"""What the corpus checks share: running a program with a time bound, and telling a sanitizer
report in its standard error."""
import subprocess
import zlib

# The test runner reports this exit status as a skipped test.
kSkipped = 77

# Lines that only a sanitizer writes: the run crashed even when the exit status looks clean.
kSanitizerMarks = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "WARNING: AddressSanitizer", "SUMMARY: UndefinedBehaviorSanitizer",
                   "WARNING: ThreadSanitizer")


def run(args, timeout):
    """Exit status, standard output and standard error; None for the status when the program
    outlives the bound (it is killed)."""
    if timeout <= 0:
        return None, "", "timeout"
    try:
        p = subprocess.run(args, capture_output=True, timeout=timeout)
        return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        return None, "", "timeout"


def sanitizer_report(err):
    return any(mark in err for mark in kSanitizerMarks)


# The password a manifest row opens its file with: None when it needs none or it is unknown.
def password(row):
    for key in ("user_password", "owner_password"):
        value = row[key]
        if value == "(empty)":
            return ""
        if value not in ("", "(unknown)"):
            return value
    return None


# A sweep split into shards that the test runner runs side by side: a file belongs to one shard by
# a hash of its name, so that the shards stay even whatever order or sample the sweep takes, and
# every file is checked by exactly one of them.
def add_shard_argument(parser):
    parser.add_argument("--shard", default="0/1",
                        help="K/N: only the files of shard K of N (every file when 0/1)")


def in_shard(name, shard):
    k, n = (int(part) for part in shard.split("/"))
    if n < 1 or not 0 <= k < n:
        raise ValueError(f"bad shard {shard!r}")
    return zlib.crc32(name.encode("utf-8")) % n == k


# How a sweep's summary names its shard: nothing when it checks every file.
def shard_label(shard):
    return "" if shard == "0/1" else f" (shard {shard})"
