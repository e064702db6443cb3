"""The viewer recipes of the installed manual page are those of the docs.

qv.1 carries the PyMOL and ChimeraX lines that colour a structure written by
qv profile --write-structure, so that they are at hand where qv is installed;
they must stay the very recipes docs/profile-and-report.md gives. A recipe is
a block of command lines holding a "# PyMOL" line: indented code in the
page, a paragraph of the page as man renders it.
Usage: viewer_recipes_check.py SOURCE_DIR   (exits 77 without groff)
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys

source = pathlib.Path(sys.argv[1])
if shutil.which("groff") is None:
    print("SKIP: no groff (Debian: groff-base)", file=sys.stderr)
    sys.exit(77)


def recipes(text: str, line_of_block: str) -> list[list[str]]:
    """The blocks of text (runs of lines matching line_of_block) that hold '# PyMOL'."""
    blocks, block = [], []
    for line in text.splitlines() + [""]:
        match = re.match(line_of_block, line)
        if match and line.strip():
            block.append(match.group(1).rstrip())
        elif block:
            blocks.append(block)
            block = []
    return [block for block in blocks if "# PyMOL" in block]


docs = recipes((source / "docs/profile-and-report.md").read_text(), r" {4}(.*)")
rendered = subprocess.run(
    ["groff", "-man", "-Tascii", "-P-cbou", str(source / "man/qv.1")],
    check=True, capture_output=True, text=True, env=dict(os.environ, LC_ALL="C"),
).stdout
page = recipes(rendered, r"\s+(.*)")
assert docs, "no recipe in docs/profile-and-report.md"
assert page == docs, f"qv.1 has the recipes\n{page}\ndocs/profile-and-report.md\n{docs}"
print(f"qv.1 carries the {len(page)} viewer recipes of docs/profile-and-report.md")
