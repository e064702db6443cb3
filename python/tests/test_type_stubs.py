"""The package's type stubs, as a type checker reads them beside the module in use."""
import subprocess
import sys
from pathlib import Path

import pytest

import qv

pytest.importorskip("mypy")

EXAMPLE = Path(__file__).with_name("typed_example.py")

# Each misuse with the words of mypy's complaint (which spell unions differently from
# version to version): the stubs give precise types, not Any.
MISUSES = [
    ("qv.Tables().score('x').total", '"Score" has no attribute "total"'),
    ("s: qv.Score = qv.Tables().score('x', all_models=True)", 'variable has type "Score")  [assignment]'),
    ("qv.Tables(program='calqv')", 'Argument "program" to "Tables" has incompatible type'),
    ("n: int = qv.Tables().score('x').calQV.total", 'has no attribute "total"  [union-attr]'),
    ("v: int = qv.__version__", 'Incompatible types in assignment (expression has type "str"'),
]


def mypy(tmp_path: Path, *files: Path) -> subprocess.CompletedProcess[str]:
    # The installed package itself, through a link: mypy refuses a site-packages folder as a search path.
    stubs = tmp_path / "stubs"
    stubs.mkdir(exist_ok=True)
    if not (stubs / "qv").exists():
        (stubs / "qv").symlink_to(Path(qv.__file__).parent, target_is_directory=True)
    return subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--no-incremental", "--cache-dir", str(tmp_path / "cache"),
         *map(str, files)],
        env={"MYPYPATH": str(stubs), "PATH": "/usr/bin:/bin"}, capture_output=True, text=True, cwd=tmp_path)


def test_the_package_ships_its_stubs_and_marker():
    package = Path(qv.__file__).parent
    assert (package / "py.typed").is_file()
    assert (package / "__init__.pyi").is_file()


def test_the_typed_example_passes_strict_checking(tmp_path):
    done = mypy(tmp_path, EXAMPLE)
    assert done.returncode == 0, done.stdout + done.stderr


def test_misuses_are_caught(tmp_path):
    files = []
    for k, (line, _) in enumerate(MISUSES):
        files.append(tmp_path / f"misuse_{k}.py")
        files[-1].write_text(f"import qv\n{line}\n")
    done = mypy(tmp_path, *files)
    for k, (line, complaint) in enumerate(MISUSES):
        reported = [out for out in done.stdout.splitlines() if out.startswith(f"misuse_{k}.py:")]
        assert any(complaint in out for out in reported), (line, done.stdout)
