"""Runs every example of README.md and docs/*.md that shows a command with its output, and compares
what it prints with what the page shows, so that no figure in the pages goes stale.

The pages' convention (docs/README.md says it to writers):

- A checked example is a fenced block tagged `console`. Each line starting with `$ ` is a command
  (it goes on in the lines after it that start with `> `, or after a line ending in a backslash);
  the lines after it, up to the next command or the end of the block, are what it prints, standard
  output and standard error together.
- Each command runs on its own in bash (a `cd` lasts for that command only), from a scratch folder
  that links every entry of the repository root, so paths read as from the root and the files an
  example writes land in the scratch folder; the commands of one block share that folder. The build
  tree's `qv`, `calQV` and `calQVSCB4` come first on PATH, QV_DATA is unset and standard input is
  empty. A command must exit 0: to show a failure, end it with `; echo "exit $?"`.
- Text must match exactly, except that a number matches any number that rounds to it at the
  precision the page prints (`2.28` matches 2.281, not 2.29), `...` inside a line matches any text,
  and a line that is just `...` matches any number of lines. Trailing blanks are ignored.
  A line holding tabs is compared field by field; a line of JSON is parsed and compared value by
  value, where the string "..." matches any value.
- A `$ ` line in any other block is an error: it would look checked without being so.

Usage: doc_examples_check.py SOURCE_DIR BIN_DIR [--python PYTHON] [--only PAGE]
"""
import argparse
import difflib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from decimal import Decimal
from pathlib import Path

ELIDED = "..."
NUMBER = r"[-+]?\d+(?:\.\d+)?(?:[eE][-+]?\d+)?"
# A number standing alone: not part of a word (1ubq, calQVSCB4, a hex digest) nor of a dotted run (0.3.0).
LONE_NUMBER = re.compile(r"(?<![\w.])" + NUMBER + r"(?![\w]|\.\d)")
FENCE = re.compile(r"^(\s*)(```+|~~~+)\s*([\w+-]*)")
COMMAND_TIMEOUT = 300


class Example:
    def __init__(self, page, line, command):
        self.page, self.line, self.command, self.expected = page, line, command, []

    def where(self):
        return f"{self.page}:{self.line}"


def blocks_of(text):
    """(first line number, info tag, lines) of each fenced block, and of each indented block."""
    lines = text.split("\n")
    k = 0
    previous_blank = True
    while k < len(lines):
        fence = FENCE.match(lines[k])
        if fence:
            indent, marker, tag = fence.groups()
            start, k = k + 1, k + 1
            while k < len(lines) and not lines[k].strip().startswith(marker[0] * len(marker)):
                k += 1
            yield start + 1, tag, [line[len(indent):] if line.startswith(indent) else line.lstrip()
                                   for line in lines[start:k]]
            k += 1
            previous_blank = False
            continue
        if previous_blank and lines[k].startswith("    "):
            start = k
            while k < len(lines) and (lines[k].startswith("    ") or not lines[k].strip()):
                k += 1
            yield start + 1, "indented", [line[4:] for line in lines[start:k]]
            previous_blank = True
            continue
        previous_blank = not lines[k].strip()
        k += 1


def examples_of(page, text):
    """The checked examples of a page, grouped by block, and the `$ ` lines outside console blocks."""
    groups, strays = [], []
    for first, tag, lines in blocks_of(text):
        if tag != "console":
            strays += [f"{page}:{first + n}: a `$ ` line outside a console block is never checked"
                       for n, line in enumerate(lines) if line.startswith("$ ")]
            continue
        group, k = [], 0
        while k < len(lines):
            line = lines[k]
            if line.startswith("$ "):
                command, at = line[2:], first + k
                while k + 1 < len(lines) and (command.endswith("\\") or lines[k + 1].startswith("> ")):
                    k += 1
                    more = lines[k][2:] if lines[k].startswith("> ") else lines[k]
                    command += "\n" + more
                group.append(Example(page, at, command))
            elif group:
                group[-1].expected.append(line)
            elif line.strip():
                strays.append(f"{page}:{first + k}: output before any command")
            k += 1
        for example in group:
            while example.expected and not example.expected[-1].strip():
                example.expected.pop()
        if group:
            groups.append(group)
    return groups, strays


def decimal_places_tolerance(text):
    return Decimal(5).scaleb(Decimal(text).as_tuple().exponent - 1)


def numbers_agree(shown, printed):
    """The printed number rounds to the shown one at the shown precision."""
    try:
        return abs(Decimal(printed) - Decimal(shown)) <= decimal_places_tolerance(shown)
    except ArithmeticError:
        return False


def text_matches(shown, printed):
    """Exact text, numbers to the shown precision, `...` for any text."""
    pattern, numbers = [], []
    for k, piece in enumerate(re.split(re.escape(ELIDED), shown)):
        if k:
            pattern.append("(?:.*?)")
        end = 0
        for number in LONE_NUMBER.finditer(piece):
            pattern.append(re.escape(piece[end:number.start()]))
            pattern.append("(" + NUMBER + ")")
            numbers.append(number.group())
            end = number.end()
        pattern.append(re.escape(piece[end:]))
    match = re.fullmatch("".join(pattern), printed, flags=re.S)
    return bool(match) and all(numbers_agree(s, p) for s, p in zip(numbers, match.groups()))


class Shown(str):
    """A JSON number as the page shows it, so that its precision is kept."""


def json_values_match(shown, printed):
    if shown == ELIDED:
        return True
    if isinstance(shown, Shown):
        return isinstance(printed, Shown) and numbers_agree(shown, printed)
    if isinstance(shown, dict):
        return (isinstance(printed, dict) and list(shown) == list(printed)
                and all(json_values_match(shown[key], printed[key]) for key in shown))
    if isinstance(shown, list):
        return (isinstance(printed, list) and len(shown) == len(printed)
                and all(json_values_match(s, p) for s, p in zip(shown, printed)))
    return type(shown) is type(printed) and shown == printed


def parsed_json(line):
    if not line.lstrip().startswith(("{", "[")):
        return None
    try:
        return json.loads(line, parse_float=Shown, parse_int=Shown)
    except ValueError:
        return None


def line_matches(shown, printed):
    shown, printed = shown.rstrip(), printed.rstrip()
    if "\t" in shown or "\t" in printed:
        shown_fields, printed_fields = shown.split("\t"), printed.split("\t")
        return len(shown_fields) == len(printed_fields) and all(
            text_matches(s, p) for s, p in zip(shown_fields, printed_fields))
    shown_json = parsed_json(shown)
    if shown_json is not None:
        printed_json = parsed_json(printed)
        return printed_json is not None and json_values_match(shown_json, printed_json)
    return text_matches(shown, printed)


def output_matches(shown, printed):
    """The printed lines match the shown ones; a line `...` stands for any number of lines."""
    if not shown:
        return not printed
    if shown[0].strip() == ELIDED:
        return any(output_matches(shown[1:], printed[k:]) for k in range(len(printed) + 1))
    return bool(printed) and line_matches(shown[0], printed[0]) and output_matches(shown[1:], printed[1:])


# What the comparison must accept and refuse: (shown, printed, match).
MATCHER_CASES = [
    ("z 2.28", "z 2.281", True),
    ("z 2.28", "z 2.286", False),  # a stale figure, even one digit past the shown precision
    ("z 0.05", "z 0.091", False),
    ("-5427.650395 kcal/mol", "-5427.650395 kcal/mol", True),
    ("-5427.650395 kcal/mol", "-5427.650396 kcal/mol", False),
    ("12 MB", "12.4 MB", True),
    ("fingerprint 7f0f3002cf39", "fingerprint c726f561924d", False),  # digits inside a word are text
    ("qv 0.3.0", "qv 0.3.1", False),
    ("wrote report.html: 1 model, ... kB", "wrote report.html: 1 model, 122 kB", True),
    ("wrote report.html: 1 model, ... kB", "wrote report.html: 2 models, 122 kB", False),
    ("a\t1.5\tok", "a\t1.49\tok", True),
    ("a\t1.5\tok", "a\t1.5\t\tok", False),  # a field more
    ('{"z":0.091,"path":"..."}', '{"z":0.0912,"path":"/tmp/x"}', True),
    ('{"z":0.091}', '{"z":0.093}', False),
    ('{"z":0.091}', '{"z":null}', False),
]


def matcher_faults():
    """The cases the comparison gets wrong: a comparison that accepts anything checks nothing."""
    faults = [f"the comparison of {shown!r} with {printed!r} should give {match}"
              for shown, printed, match in MATCHER_CASES if line_matches(shown, printed) != match]
    line_cases = [(["a", "...", "b"], ["a", "x", "y", "b"], True), (["a", "...", "b"], ["a", "b"], True),
                  (["a"], ["a", "b"], False), (["a", "b"], ["a"], False)]
    for shown, printed, match in line_cases:
        if output_matches(shown, printed) != match:
            faults.append(f"the comparison of the lines {shown} with {printed} should give {match}")
    return faults


def scratch_folder(source, base):
    """A folder that reads as the repository root and keeps what examples write."""
    folder = Path(tempfile.mkdtemp(prefix="example.", dir=base))
    for entry in source.iterdir():
        if entry.name != ".git":
            (folder / entry.name).symlink_to(entry)
    return folder


def environment(bin_dir, python, base):
    env = dict(os.environ)
    path = [str(bin_dir)]
    if python:
        tools = Path(base) / "python-bin"
        tools.mkdir(exist_ok=True)
        if not (tools / "python3").exists():
            (tools / "python3").symlink_to(python)
        path.insert(0, str(tools))
    env["PATH"] = os.pathsep.join(path + [env.get("PATH", "")])
    for name in ("QV_DATA", "COLUMNS", "QV_SCORER_THREADS"):
        env.pop(name, None)
    if env.get("PYTHONPATH"):  # the commands run elsewhere
        env["PYTHONPATH"] = os.pathsep.join(str(Path(p).resolve()) for p in env["PYTHONPATH"].split(os.pathsep))
    env["LC_ALL"] = "C.UTF-8"
    env["TMPDIR"] = str(base)
    return env


def run(example, folder, env):
    done = subprocess.run(["bash", "-c", example.command], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=COMMAND_TIMEOUT)
    printed = [line.rstrip() for line in done.stdout.decode("utf-8", "replace").split("\n")]
    while printed and not printed[-1]:
        printed.pop()
    return done.returncode, printed


def check(groups, source, env, base, with_python):
    failures = []
    for group in groups:
        folder = scratch_folder(source, base)
        for example in group:
            if not with_python and re.search(r"\bpython3\b", example.command):
                print(f"{example.where()}: not checked: no qv module for python3 in this build")
                continue
            status, printed = run(example, folder, env)
            if status != 0:
                failures.append(f"{example.where()}: `{example.command}` exited {status}:\n  "
                                + "\n  ".join(printed))
            elif not output_matches(example.expected, printed):
                diff = difflib.unified_diff(example.expected, printed, "shown", "printed", lineterm="")
                failures.append(f"{example.where()}: `{example.command}` prints other than shown:\n  "
                                + "\n  ".join(diff))
        shutil.rmtree(folder)
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("source", type=Path)
    parser.add_argument("bin_dir", type=Path)
    parser.add_argument("--python", help="the interpreter the built qv module is for, run as python3")
    parser.add_argument("--only", help="check this page only (a path under SOURCE)")
    arguments = parser.parse_args()
    source, bin_dir = arguments.source.resolve(), arguments.bin_dir.resolve()
    for program in ("qv", "calQV", "calQVSCB4"):
        if not (bin_dir / program).is_file():
            sys.exit(f"doc examples: no {program} in {bin_dir}")
    pages = [source / "README.md"] + sorted((source / "docs").glob("*.md"))
    if arguments.only:
        pages = [source / arguments.only]
    groups, strays = [], []
    for page in pages:
        page_groups, page_strays = examples_of(page.relative_to(source), page.read_text())
        groups += page_groups
        strays += page_strays
    examples = [example for group in groups for example in group]
    with tempfile.TemporaryDirectory(prefix="qv-doc-examples.") as base:
        failures = check(groups, source, environment(bin_dir, arguments.python, base), base, bool(arguments.python))
    failed = len(failures)
    failures += strays + matcher_faults()
    if not examples:
        failures.append("no checked examples found: is the console tag still used?")
    for failure in failures:
        print(failure, end="\n\n")
    print(f"{len(examples) - failed} of {len(examples)} examples in {len(pages)} pages print what they show")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
