#!/usr/bin/env python3
"""Runs the examples of the README and of the manual page against the built
program and compares the bytes they show with the bytes it gives.

  check_examples.py PROGRAM FACTS README.md MANUAL-PAGE README.txt [REFERENCE]
  check_examples.py --windows PROGRAM.EXE WINE-LAUNCHER README.md README.txt

- FACTS is a program that prints what the program's source says the
  documents state: the largest size of a board. Each statement below that
  gives the range of sizes is the documents' with that size, and true of
  the program at it and just above it.
- The README's terminal session (the block that starts with "$ build/matice")
  runs on a pseudo-terminal: each answer shown after a prompt is typed when
  that prompt appears, then Enter for the final wait. What the terminal
  shows, echo included, must be the block's lines, and the exit status the
  one the block's "echo $?" shows.
- Every other example, a line "$ COMMAND" whose command runs matice, runs in
  a shell with the program first on PATH, in a folder of its block's own
  (where build/matice is the program too); what it prints must be the lines
  that follow it up to the next command or the end of the block. The
  documents show lines without their CR; the manual page also shows rows
  without their trailing blanks, as it says.
- Every board the zip's README.txt shows (in its Command Prompt sessions)
  must be the one this program prints for that size: the same bytes on
  every system, so a board drawn with another mark shows here too. The
  words the documents and the package's description use for the mark
  ("asterisks") must name the mark the program prints: the README, the
  manual page, README.txt and the package's description. And the benchmarks'
  reference program (REFERENCE, when built) must print what this one does.
- With --windows, the Command Prompt sessions ("C:\\matice>COMMAND" lines,
  in the README's blocks and the indented ones of the zip's README.txt) run
  under Wine's cmd, as one batch file a session, in a folder that holds
  matice.exe. A command that runs matice with nothing to read from is the
  one typed at the console: it reads the answers that its session shows
  typed after the prompts, then Enter, and must print what the session
  shows but for those typed answers, which the console echoes.
"""
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

failures = []
# What the program prints, as the documents show it: its prompt, the title
# over the board, and the board's mark with the word the documents use for
# it. Every check below takes them from here.
PROMPT = "Zadej rozmer matice: "
TITLE = "Tisk matice"
MARK_NAMES = {"*": "asterisk"}
# The Command Prompt's prompt in the Windows sessions.
CMD_PROMPT = "C:\\matice>"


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


def commands(block, shell_prompt="$ "):
    """The examples in a block: each line that starts with the shell's
    prompt, with the lines after it."""
    examples = []
    for line in block.rstrip("\n").split("\n"):
        if line.startswith(shell_prompt):
            examples.append((line[len(shell_prompt):], []))
        elif examples:
            examples[-1][1].append(line)
    return examples


def run_command(program, command, expected, strip_blanks, where, scratch):
    # The program as "matice" in a folder first on PATH, and that folder as
    # "build", whatever the program's own file is called (an installed one,
    # a copy).
    folder = os.path.join(scratch, "build")
    if not os.path.exists(folder):
        os.mkdir(folder)
        os.symlink(os.path.abspath(program), os.path.join(folder, "matice"))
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
    answers = [line[len(PROMPT):] for line in transcript if line.startswith(PROMPT)]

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
        read_until(lambda: seen.count(PROMPT.encode()) >= count)
        os.write(terminal, answer.encode() + b"\r")
    read_until(lambda: seen.endswith(b"\r\n") and TITLE.encode() in seen and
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


def cmd_sessions(readme, readme_txt):
    """The Command Prompt sessions: README blocks that start with a cmd
    prompt, and the runs of lines indented by four in README.txt that do."""
    sessions = [(block, readme) for block in blocks_of_readme(open(readme).read())
                if block.startswith(CMD_PROMPT)]
    current = None
    for line in open(readme_txt).read().split("\n") + ["end"]:
        if line.startswith("    ") or (current is not None and line == ""):
            if current is None and line.startswith("    " + CMD_PROMPT):
                current = []
            if current is not None:
                current.append(line[4:])
        elif current is not None:
            sessions.append(("\n".join(current) + "\n", readme_txt))
            current = None
    return sessions


def run_cmd_session(program, launcher, block, where):
    """One session as one batch file under Wine's cmd; a marker between
    commands splits what each printed."""
    steps = commands(block, CMD_PROMPT)
    marker = "--- matice example ---"
    with tempfile.TemporaryDirectory() as scratch:
        shutil.copy(program, os.path.join(scratch, "matice.exe"))
        batch = ["@echo off"]
        expected = []
        for number, (command, shown) in enumerate(steps):
            while shown and shown[-1] == "":
                shown.pop()
            if command == "matice":
                # Typed at the console: the answers come from a file, and
                # the console's echo of them is not the program's output.
                answers = [line[len(PROMPT):] for line in shown if line.startswith(PROMPT)]
                with open(os.path.join(scratch, f"typed{number}.txt"), "w", newline="") as f:
                    f.write("".join(answer + "\r\n" for answer in answers) + "\r\n")
                command = f"matice < typed{number}.txt"
                prompts = "".join(PROMPT for line in shown if line.startswith(PROMPT))
                rest = [line for line in shown if not line.startswith(PROMPT)]
                shown = [prompts + rest[0]] + rest[1:] if rest else [prompts]
            batch += [command, f"echo {marker}"]
            expected.append(shown)
        with open(os.path.join(scratch, "session.bat"), "w", newline="") as f:
            f.write("\r\n".join(batch) + "\r\n")
        result = subprocess.run([os.path.abspath(launcher), "cmd", "/c", "session.bat"], cwd=scratch,
                                capture_output=True, timeout=600)
    printed = result.stdout.decode("latin-1").replace("\r\n", "\n").split(marker + "\n")
    for number, (command, _) in enumerate(steps):
        got = printed[number].split("\n")[:-1] if number < len(printed) else None
        while got and got[-1] == "":
            got.pop()
        if got != expected[number]:
            failures.append(f"{where}: C:\\matice>{command}\n  shown   {expected[number]!r}\n"
                            f"  printed {got!r}")
    return len(steps)


def verdict(checked, what, held):
    """Prints the failures and the count; a count other than what the
    documents hold, counted line by line, means the parsing lost some."""
    for failure in failures:
        print("FAIL:", failure)
    print(f"{checked} {what} checked, {len(failures)} failed")
    if checked != held:
        print(f"FAIL: {checked} {what} checked, where the documents hold {held}")
        return 1
    return 1 if failures else 0


def held(readme, manual, readme_txt, reference):
    """What the documents hold, counted by their lines, not as the checks
    parse them: the README's lines that run the program ("$ " and matice),
    the session among them; the manual page's example commands; the boards
    of README.txt's indented sessions; and the statements, the documents
    that name the mark, and the reference's sizes."""
    readme_runs = [line for line in open(readme).read().split("\n")
                   if line.startswith("$ ") and re.search(r"\bmatice\b", line)
                   and not line.startswith(("$ make", "$ cmake"))]
    examples = open(manual).read().split("\n.SH EXAMPLES\n", 1)[1].split("\n.SH ", 1)[0]
    manual_runs = [line for line in examples.split("\n") if line.startswith("$ ")]
    boards = [line for line in open(readme_txt).read().split("\n")
              if line.startswith("    ") and line.endswith(TITLE)]
    return (len(readme_runs) + len(manual_runs) + len(boards) + len(statements()) + 4 +
            (3 if reference else 0))


def main_windows(program, launcher, readme, readme_txt):
    checked = 0
    for block, where in cmd_sessions(readme, readme_txt):
        checked += run_cmd_session(program, launcher, block, where)
    # The commands the documents show at a Command Prompt, line by line: in
    # the README's blocks, and indented by four in README.txt.
    shown = [line for line in open(readme).read().split("\n") if line.startswith(CMD_PROMPT)]
    shown += [line for line in open(readme_txt).read().split("\n")
              if line.startswith("    " + CMD_PROMPT)]
    return verdict(checked, "Command Prompt commands", len(shown))


def printed(program, answers):
    """What the program prints, CR LF as it writes it, for the answers."""
    return subprocess.run([program], input=answers.encode(), capture_output=True).stdout


def boards_shown(text):
    """The boards a text shows: the rows under each title line, as lists of
    lines without their trailing blanks."""
    boards = []
    lines = text.split("\n")
    for at, line in enumerate(lines):
        if not line.endswith(TITLE):
            continue
        rows = []
        for row in lines[at + 1:]:
            if not re.fullmatch(r"(  \S|   )+ *", row):
                break
            rows.append(row.rstrip(" "))
        boards.append(rows)
    return boards


def check_zip_readme(program, readme_txt):
    """The boards of README.txt's sessions, against this program's."""
    text = "\n".join(line[4:] for line in open(readme_txt).read().split("\n")
                     if line.startswith("    "))
    boards = boards_shown(text)
    for rows in boards:
        out = printed(program, f"{len(rows)}\n\n").decode("latin-1")
        print_lines = out.split(TITLE + "\r\n", 1)[-1].split("\r\n")[:len(rows)]
        expected = [line.rstrip(" ") for line in print_lines]
        if rows != expected:
            failures.append(f"{readme_txt}: the board of {len(rows)}\n  shown   {rows!r}\n"
                            f"  printed {expected!r}")
    return len(boards)


def check_mark_names(program, documents):
    """The mark the program prints for a board of 1 is the one the
    documents name."""
    out = printed(program, "1\n\n").decode("latin-1")
    mark = out.split(TITLE + "\r\n", 1)[-1].strip()
    name = MARK_NAMES.get(mark)
    for document in documents:
        text = open(document).read()
        if name is None or name not in text:
            failures.append(f"{document}: names the board's mark {sorted(MARK_NAMES.values())}, "
                            f"but the program prints {mark!r}")
    return len(documents)


def check_reference(program, reference):
    """The benchmarks' reference prints what the program prints, for the
    one well-formed line it reads."""
    for size in (1, 7, LARGEST):
        answers = f"{size}\n\n"
        if printed(reference, answers) != printed(program, answers):
            failures.append(f"{reference}: prints another board of {size} than {program}")
    return 3


def board(size):
    """The print of a board of SIZE, tiled from its two rows, not asked of
    the program."""
    rows = ["".join(("  *" if (row + column) % 2 == 0 else "   ") for column in range(size))
            for row in range(size)]
    return TITLE + "\r\n" + "".join(row + "\r\n" for row in rows)


# What the documents say of the input, each as they say it (white space as
# one blank, the manual page's escapes read), with inputs that show it: the
# prompts it brings, the board it gives (None for none), the exit status and
# the report's message (None for none). A statement that changes, or a
# program that no longer does what one says, fails here. A DIRECTORY as
# input stands for standard input that cannot be read.
DIRECTORY = None
LARGEST = None  # the largest size of a board, as FACTS says


def statements():
    top, above = LARGEST, LARGEST + 2
    return [
        ("README.md", "Tokens are separated by blanks: any byte 0x20 or lower, line ends included, "
                      "except 0x1A (Ctrl-Z), which ends the input for good wherever it stands.",
         [("\x01\t 5\x1f\n\n", 1, 5, 0, None),
          ("\x1a5\n\n", 1, None, 1, "Read beyond end of file."),
          ("5\x1a\n7\n", 1, 5, 0, None)]),
        ("README.md", "The rest of the line is discarded, and empty lines bring no new prompt.",
         [("3 9\n\n", 1, 3, 0, None), ("\n\n \t\n5\n\n", 1, 5, 0, None)]),
        ("README.md", f"Only odd numbers from 1 to {top} are kept. Anything else (`4`, `0`, "
                      f"`{top + 1}`, `-3`, `12abc`, `1.5`, a token longer than 32 characters) brings "
                      f"the prompt again.",
         [(f"4\n0\n{top + 1}\n-3\n12abc\n1.5\n" + "9" * 33 + "\n1\n\n", 8, 1, 0, None),
          (f"{above}\n{top}\n\n", 2, top, 0, None)]),
        ("README.md", f"the program asks again for anything that is not an odd number from 1 to "
                      f"{top}, with no message",
         [(f"{above}\n{top + 1}\n{top}\n\n", 3, top, 0, None)]),
        ("README.md", f"takes only an odd whole number from 1 to {top},",
         [(f"{top}\n\n", 1, top, 0, None), (f"{above}\n1\n\n", 2, 1, 0, None)]),
        ("description.txt", f"takes an odd whole number from 1 to {top},",
         [(f"{top}\n\n", 1, top, 0, None), (f"{above}\n1\n\n", 2, 1, 0, None)]),
        ("matice.1", f"It accepts only an odd whole number from 1 to {top}.",
         [(f"{top}\n\n", 1, top, 0, None), (f"{above}\n1\n\n", 2, 1, 0, None)]),
        ("README.md", "At a prompt, Ctrl-D (at the start of a line) ends the input: the program "
                      "reports \"Read beyond end of file.\" and exits with 1.",
         [("", 1, None, 1, "Read beyond end of file."),
          ("0\n", 2, None, 1, "Read beyond end of file.")]),
        ("README.md", "At the final wait, Ctrl-D ends the run normally, like Enter (exit 0).",
         [("5\n", 1, 5, 0, None), ("5\n\n", 1, 5, 0, None)]),
        ("README.md", "When reading fails at three prompts in a row, the run ends with the code of "
                      "the last failed read, whatever else that prompt's line held.",
         [(DIRECTORY, 3, None, 1, "I/O error 1.")]),
        ("matice.1", "The rest of that line is discarded. Empty lines are skipped without a new "
                     "prompt.",
         [("5 7\n\n", 1, 5, 0, None), ("\n\r\n\t\n7\n\n", 1, 7, 0, None)]),
        ("matice.1", "A line ends with LF or CR LF; a CR alone does not end it.",
         [("7\r\n\n", 1, 7, 0, None), ("4\r5\n7\n\n", 2, 7, 0, None)]),
        ("matice.1", "A token longer than 32 bytes is no number.",
         [("0" * 31 + "79\n3\n\n", 2, 3, 0, None), (str(top).zfill(32) + "\n\n", 1, top, 0, None)]),
        ("matice.1", "A number that is out of range, even, or no number at all brings the prompt "
                     "again, with no message.",
         [("0\n4\nabc\n5\n\n", 4, 5, 0, None)]),
        ("matice.1", "The end of the input, or a byte 0x1A, ends the input for good",
         [("\x1a7\n\n", 1, None, 1, "Read beyond end of file.")]),
    ]


def prose(text):
    """A document's words as the statements give them: white space as one
    blank, the manual page's escapes read."""
    for escape, character in (("\\-", "-"), ("\\(dq", '"'), ("\\(aq", "'")):
        text = text.replace(escape, character)
    return re.sub(r"\s+", " ", text)


def check_statements(program, documents):
    """Each statement of the documents about the input, there as it stands,
    and true of the program."""
    texts = {os.path.basename(document): prose(open(document).read()) for document in documents}
    for document, statement, cases in statements():
        if statement not in texts[document]:
            failures.append(f"{document} no longer says: {statement}\n  (tests/docs/check_examples.py"
                            f" holds each statement about the input with inputs that show it)")
            continue
        for given, prompts, size, status, message in cases:
            # A run that never ends fails, not the whole test run.
            try:
                if given is DIRECTORY:
                    stdin = os.open("/", os.O_RDONLY | os.O_DIRECTORY)
                    done = subprocess.run([program], stdin=stdin, capture_output=True, timeout=120)
                    os.close(stdin)
                else:
                    done = subprocess.run([program], input=given.encode("latin-1"),
                                          capture_output=True, timeout=120)
            except subprocess.TimeoutExpired:
                failures.append(f"{document}: {statement}\n  input {given!r}: the program had not "
                                f"ended after two minutes")
                continue
            expected = PROMPT * prompts + (board(size) if size else "")
            report = done.stderr.decode("latin-1").split("\r\n")
            shown = report[1] if len(report) > 2 else None
            if (done.stdout.decode("latin-1"), done.returncode, shown) != (expected, status, message):
                failures.append(f"{document}: {statement}\n  input {given!r}: exit {done.returncode},"
                                f" report {shown!r}, output {done.stdout[:200]!r}; expected exit "
                                f"{status}, report {message!r}, {prompts} prompt(s) and "
                                f"{'the board of %d' % size if size else 'no board'}")
    return len(statements())


def main():
    if sys.argv[1] == "--windows":
        return main_windows(*sys.argv[2:6])
    global LARGEST
    program, facts, readme, manual, readme_txt = sys.argv[1:6]
    reference = sys.argv[6] if len(sys.argv) > 6 else None
    LARGEST = int(subprocess.run([facts], capture_output=True, check=True).stdout)
    checked = check_zip_readme(program, readme_txt)
    top = os.path.dirname(os.path.abspath(readme))
    description = os.path.join(top, "packaging", "description.txt")
    checked += check_statements(program, [readme, manual, description])
    checked += check_mark_names(program, [readme, manual, readme_txt, description])
    if reference:
        checked += check_reference(program, reference)
    for block in blocks_of_readme(open(readme).read()):
        if block.startswith("$ build/matice\n"):
            run_session(program, block, readme)
            checked += 1
            continue
        with tempfile.TemporaryDirectory() as scratch:
            for command, expected in commands(block):
                if re.search(r"\bmatice\b", command) and not command.startswith(("make", "cmake")):
                    run_command(program, command, expected, False, readme, scratch)
                    checked += 1
    for block in blocks_of_manual(open(manual).read()):
        with tempfile.TemporaryDirectory() as scratch:
            for command, expected in commands(block):
                run_command(program, command, expected, True, manual, scratch)
                checked += 1
    return verdict(checked, "examples and statements", held(readme, manual, readme_txt, reference))


sys.exit(main())
