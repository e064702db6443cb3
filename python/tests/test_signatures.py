"""inspect.signature reads every function, method and constructor of the module, and stubtest
finds there what the type stubs declare: the same parameters, in the same order, of the same kinds,
with the same defaults."""
import inspect
import os
import subprocess
import sys
from pathlib import Path

import pytest

import qv

CLASSES = [qv.ProgramScore, qv.Score, qv.ScoreIterator, qv.Tables]


def runtime_callables():
    """Name and object of every function of the module and method of its classes; a class with a
    constructor under its own name."""
    found = {name: f for name, f in vars(qv).items() if type(f).__name__ == "builtin_function_or_method"}
    for cls in CLASSES:
        for name, member in vars(cls).items():
            if type(member).__name__ == "instancemethod":
                found[f"{cls.__name__}.{name}"] = getattr(cls, name)
                if name == "__init__":
                    found[cls.__name__] = cls
    return found


CALLABLES = runtime_callables()


@pytest.mark.parametrize("name", sorted(CALLABLES))
def test_every_callable_has_a_signature(name):
    signature = inspect.signature(CALLABLES[name])
    if "." in name:  # a method: self first and positional only, as Python's own methods written in C
        first = next(iter(signature.parameters.values()))
        assert (first.name, first.kind) == ("self", inspect.Parameter.POSITIONAL_ONLY)


# What stubtest sees of pybind11 itself, which the stubs leave out on purpose: every class's
# metaclass is pybind11's own type, and a class made only by the library has pybind11's __init__,
# which takes anything and raises TypeError (the stubs declare none to call).
PYBIND11_ITSELF = {(f"qv.{c}", "metaclass differs") for c in ("ProgramScore", "Score", "Tables")} | \
    {(f"qv.{c}.__init__", 'stub does not have *args argument "args"') for c in ("ProgramScore", "Score", "ScoreIterator")}


def test_the_stubs_declare_what_the_module_holds_as_stubtest_reads_them(tmp_path):
    """Every public name, each call's parameters in order, of the same kinds, with the same defaults."""
    pytest.importorskip("mypy.stubtest")
    run = subprocess.run([sys.executable, "-m", "mypy.stubtest", "qv"], capture_output=True, text=True,
                         cwd=tmp_path, env={**os.environ, "PYTHONPATH": str(Path(qv.__file__).parents[1])})
    errors = {tuple(line[len("error: "):].split(" is inconsistent, ", 1)) if " is inconsistent, " in line
              else (line, "") for line in run.stdout.splitlines() if line.startswith("error")}
    assert errors == PYBIND11_ITSELF, run.stdout


def test_a_bound_method_binds_as_the_call_does():
    tables = qv.Tables(Path(__file__).resolve().parents[2] / "data")
    bound = inspect.signature(tables.score)
    assert list(bound.parameters) == list(inspect.signature(qv.Tables.score).parameters)[1:]
    arguments = bound.bind("model.pdb", all_models=True).arguments
    assert arguments == {"structure": "model.pdb", "all_models": True}
