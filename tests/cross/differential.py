#!/usr/bin/env python3
"""One set of dialogues through every build of the program.

Each dialogue is standard input from a file: the fuzz run's corpus (and what
a fuzz run found, where one ran), then random dialogues from a fixed seed,
up to COUNT, of which a third at least are random. Every program must answer each one with the same bytes on
standard output, the same exit code and the same report as the reference.
A report names the program's own module and a code address, which differ
between builds by nature: those two are compared by their form only. Wine's
own lines on standard error are left out.

  differential.py --reference=PROGRAM [--count=N] [--seed=S] [--jobs=J]
                  [--inputs=DIR]... NAME=[LAUNCHER,]PROGRAM...

Prints one line a program; the status is 1 when any program differed.
"""

import argparse
import concurrent.futures
import os
import random
import re
import subprocess
import sys
import tempfile

# Where a report names the module and the address.
REPORT = re.compile(rb"^(Exception \w+ in module )(\S+)( at )([0-9A-F]{8})(\.\r)$", re.M)
# "Runtime error 203 at 0040120C" and the like.
RUN_ERROR = re.compile(rb"^(Runtime error +\d+ at )([0-9A-F]{8})", re.M)


def split_wine(err):
    """Standard error's lines: the program's own, and Wine's."""
    own, wine = [], []
    for line in err.split(b"\n"):
        (wine if line.startswith(b"wine: ") else own).append(line)
    return b"\n".join(own), b"\n".join(wine)


def normal_report(err):
    err = REPORT.sub(lambda m: m.group(1) + b"MODULE" + m.group(3) + b"ADDRESS" + m.group(5), err)
    return RUN_ERROR.sub(lambda m: m.group(1) + b"ADDRESS", err)


def random_dialogue(rng):
    """Lines of the kinds the dialogue meets: sizes good and bad, signs,
    hexadecimal, blanks, words, long numbers, end-of-file marks, CR."""
    pieces = [b"1", b"3", b"7", b"99", b"101", b"0", b"-5", b"+9", b"2", b"98", b"$1F", b"$",
              b"0x11", b"  ", b"\t", b"\r", b"\x1a", b"abc", b"5 5", b"0000000000000000000000009",
              b"4294967297", b"18446744073709551617", b"9" * 30, b"-", b"+", b"1e1", b"11.0"]
    lines = []
    for _ in range(rng.randint(1, 6)):
        line = b"".join(rng.choice(pieces) for _ in range(rng.randint(0, 3)))
        lines.append(line)
    text = b"\n".join(lines)
    # Ended by a line feed or by the end of the input, or left open.
    return text + rng.choice([b"\n", b"\n\n", b"\nx\n", b""])


def gather(inputs, count, seed):
    dialogues = []
    for directory in inputs:
        if not os.path.isdir(directory):
            continue
        for name in sorted(os.listdir(directory)):
            with open(os.path.join(directory, name), "rb") as f:
                data = f.read()
            # A fuzz input's first byte says how the fake platform splits
            # the reads: the rest is the input.
            if data:
                dialogues.append(data[1:])
    # A third at least are random.
    dialogues = dialogues[: count - count // 3]
    rng = random.Random(seed)
    while len(dialogues) < count:
        dialogues.append(random_dialogue(rng))
    return dialogues


# A dialogue takes a second or two, even under an emulator on a busy
# machine: one that has not ended by then never will.
TIME_LIMIT = 600


class Result:
    """What a run gave: compared by its output, exit code and report; Wine's
    own lines on standard error are only shown."""

    def __init__(self, out, code, err):
        self.out, self.code = out, code
        own, self.wine = split_wine(err)
        self.report = normal_report(own)

    def __eq__(self, other):
        return (self.out, self.code, self.report) == (other.out, other.code, other.report)


def run(command, path):
    with open(path, "rb") as stdin:
        try:
            done = subprocess.run(command, stdin=stdin, capture_output=True, timeout=TIME_LIMIT)
        except subprocess.TimeoutExpired as expired:
            # A run that does not end differs from every run that does, and
            # is shown with its input like any other.
            return Result(expired.stdout or b"", None, expired.stderr or b"")
    return Result(done.stdout, done.returncode, done.stderr)


def describe(result):
    ended = f"not ended after {TIME_LIMIT} s" if result.code is None else f"exit {result.code}"
    shown = f"{ended}, {len(result.out)} bytes out ({result.out[-40:]!r}), report {result.report!r}"
    if result.wine:
        shown += f", and Wine said {result.wine[-400:]!r}"
    return shown


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reference", required=True)
    parser.add_argument("--count", type=int, default=300)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--inputs", action="append", default=[])
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args()

    dialogues = gather(args.inputs, args.count, args.seed)
    status = 0
    with tempfile.TemporaryDirectory() as scratch:
        paths = []
        for number, dialogue in enumerate(dialogues):
            path = os.path.join(scratch, f"{number:04}")
            with open(path, "wb") as f:
                f.write(dialogue)
            paths.append(path)
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            expected = list(pool.map(lambda p: run([args.reference], p), paths))
            for program in args.programs:
                name, _, command = program.partition("=")
                command = command.split(",")
                results = list(pool.map(lambda p, c=command: run(c, p), paths))
                differ = [n for n in range(len(paths)) if results[n] != expected[n]]
                if not differ:
                    print(f"{name}: {len(paths)} dialogues, the same bytes, codes and reports")
                    continue
                status = 1
                print(f"{name}: FAILED: {len(differ)} of {len(paths)} dialogues differ")
                for n in differ[:3]:
                    print(f"  input {dialogues[n]!r}")
                    print(f"    expected {describe(expected[n])}")
                    print(f"    got      {describe(results[n])}")
    return status


if __name__ == "__main__":
    sys.exit(main())
