#!/usr/bin/env python3
"""Runs the examples of the README and of the manual page against the built
program and compares the bytes they show with the bytes it gives.

  check_examples.py PROGRAM README.md MANUAL-PAGE

- The README's terminal session (the block that starts with "$ build/matice")
  runs on a pseudo-terminal: each answer shown after a prompt is typed when
  that prompt appears, then Enter for the final wait. What the terminal
  shows, echo included, must be the block's lines, and the exit status the
  one the block's "echo $?" shows.
- Every other example, a line "$ COMMAND" whose command runs matice, runs in
  a shell with the program first on PATH, in an empty folder; what it prints
  must be the lines that follow it up to the next command or the end of the
  block. The documents show lines without their CR; the manual page also
  shows rows without their trailing blanks, as it says.
"""
import os
import pty
import re
import select
import subprocess
import sys
import tempfile
import time

failures = []


def blocks_of_readme(text):
    return re.findall(r"^```\n(.*?)^```", text, re.S | re.M)


def blocks_of_manual(text):
    section = text.split(".SH EXAMPLES", 1)[1].split("\n.SH ", 1)[0]
    blocks = []
    for block in re.findall(r"^\.nf\n(.*?)^\.fi", section, re.S | re.M):
        lines = [line for line in block.split("\n") if line and not line.startswith(".")]
        text = "\n".join(lines) + "\n"
        for escape, character in (("\\(aq", "'"), ("\\e", "\\"), ("\\-", "-")):
            text = text.replace(escape, character)
        blocks.append(text)
    return blocks


def commands(block):
    """The examples in a block: each "$ " line with the lines after it."""
    examples = []
    for line in block.rstrip("\n").split("\n"):
        if line.startswith("$ "):
            examples.append((line[2:], []))
        elif examples:
            examples[-1][1].append(line)
    return examples


def run_command(program, command, expected, strip_blanks, where):
    folder = os.path.dirname(os.path.abspath(program))
    with tempfile.TemporaryDirectory() as scratch:
        result = subprocess.run(["sh", "-c", command], cwd=scratch, capture_output=True,
                                env=dict(os.environ, PATH=folder + os.pathsep + os.environ["PATH"]))
    shown = result.stdout.decode("latin-1").replace("\r\n", "\n")
    lines = shown.split("\n")[:-1] if shown else []
    if strip_blanks:
        lines = [line.rstrip(" ") for line in lines]
    if result.returncode != 0 or lines != expected:
        failures.append(f"{where}: $ {command}\n  exit {result.returncode}, shown {expected!r},\n"
                        f"  printed {lines!r}")


def run_session(program, block, where):
    lines = block.rstrip("\n").split("\n")
    start = lines.index("$ build/matice")
    status_at = lines.index("$ echo $?")
    transcript = lines[start + 1:status_at]
    prompt = "Zadej rozmer matice: "
    answers = [line[len(prompt):] for line in transcript if line.startswith(prompt)]

    child, terminal = pty.fork()
    if child == 0:
        os.execv(program, [program])
    seen = b""

    def read_until(predicate, seconds=10):
        nonlocal seen
        deadline = time.time() + seconds
        while not predicate() and time.time() < deadline:
            ready, _, _ = select.select([terminal], [], [], 0.1)
            if ready:
                try:
                    chunk = os.read(terminal, 4096)
                except OSError:
                    return
                if not chunk:
                    return
                seen += chunk

    for count, answer in enumerate(answers, 1):
        read_until(lambda: seen.count(prompt.encode()) >= count)
        os.write(terminal, answer.encode() + b"\r")
    read_until(lambda: seen.endswith(b"\r\n") and b"Tisk matice" in seen and
               seen.count(b"\r\n") >= len(transcript) - 1)
    os.write(terminal, b"\r")
    read_until(lambda: False, seconds=1)
    _, status = os.waitpid(child, 0)
    # The terminal turns the program's CR LF into CR CR LF, and the echo of
    # Enter into CR LF.
    shown = seen.decode("latin-1").replace("\r\r\n", "\n").replace("\r\n", "\n").split("\n")
    if shown and shown[-1] == "":
        shown.pop()
    expected_status = int(lines[status_at + 1])
    if shown != transcript or os.waitstatus_to_exitcode(status) != expected_status:
        failures.append(f"{where}: the session\n  shown {transcript!r}\n  seen  {shown!r}\n"
                        f"  exit {os.waitstatus_to_exitcode(status)}, shown {expected_status}")


def main():
    program, readme, manual = sys.argv[1:4]
    checked = 0
    for block in blocks_of_readme(open(readme).read()):
        if block.startswith("$ build/matice\n"):
            run_session(program, block, readme)
            checked += 1
            continue
        for command, expected in commands(block):
            if re.search(r"\bmatice\b", command) and not command.startswith(("make", "cmake", "wine")):
                run_command(program, command, expected, False, readme)
                checked += 1
    for block in blocks_of_manual(open(manual).read()):
        for command, expected in commands(block):
            run_command(program, command, expected, True, manual)
            checked += 1
    for failure in failures:
        print("FAIL:", failure)
    print(f"{checked} examples checked, {len(failures)} failed")
    if checked < 3:
        print("FAIL: fewer examples than the documents hold")
        return 1
    return 1 if failures else 0


sys.exit(main())
