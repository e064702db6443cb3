"""The wheel's qv command (python/scripts/qv) runs the package's tool in its place, and when it
cannot start it exits as a shell does (127 not there, 126 not runnable), never with a status
qv itself gives: for qv score, 1 says every row was written."""
import os
import subprocess
import sys

import pytest

from places import SOURCE

COMMAND = SOURCE / "python" / "scripts" / "qv"
TOOL = "#!/bin/sh\necho \"$*\"; exit 3\n"


def lay_out(folder, layout):
    """A qv found on the path: a plain module, or the package with its tool in some state."""
    if layout == "a module, no package":
        (folder / "qv.py").write_text("")
        return
    (folder / "qv" / "bin").mkdir(parents=True)
    (folder / "qv" / "__init__.py").write_text("")
    if layout != "no tool":
        tool = folder / "qv" / "bin" / "qv"
        tool.write_text(TOOL)
        tool.chmod(0o755 if layout == "a tool that runs" else 0o644)


@pytest.mark.parametrize("layout, status, stdout, message", [
    ("a module, no package", 127, "", "qv: the qv package is not installed for "),
    ("no tool", 127, "", "qv: cannot run "),
    ("a tool that cannot run", 126, "", "qv: cannot run "),
    ("a tool that runs", 3, "score a.pdb\n", ""),  # its arguments, and its status passed on
])
def test_the_command_exits_as_a_shell_does_when_the_tool_does_not_start(tmp_path, layout, status, stdout, message):
    lay_out(tmp_path, layout)
    environment = {**os.environ, "PYTHONPATH": str(tmp_path)}
    run = subprocess.run([sys.executable, str(COMMAND), "score", "a.pdb"], capture_output=True, text=True,
                         env=environment, cwd=tmp_path)
    assert (run.returncode, run.stdout) == (status, stdout), run.stderr
    assert run.stderr.startswith(message) and (message or not run.stderr)
