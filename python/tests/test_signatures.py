"""inspect.signature reads every function, method and constructor of the module, and reads there
what the type stubs declare: the same parameters, in the same order, of the same kinds, with the
same defaults."""
import ast
import inspect
from pathlib import Path

import pytest

import qv

STUBS = Path(qv.__file__).with_name("__init__.pyi")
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


def stub_declarations():
    """Name and arguments of every function and method the stubs declare (the last of overloads: the
    general one); a class's __init__ under the class's name too."""
    declared = {}
    for node in ast.parse(STUBS.read_text()).body:
        if isinstance(node, ast.FunctionDef):
            declared[node.name] = node.args
        elif isinstance(node, ast.ClassDef):
            for member in node.body:
                if isinstance(member, ast.FunctionDef) and not any(
                        getattr(d, "id", None) == "property" for d in member.decorator_list):
                    declared[f"{node.name}.{member.name}"] = member.args
                    if member.name == "__init__":
                        declared[node.name] = member.args
    return declared


def declared_parameters(args):
    """(name, kind, default) of a declaration; the default ... (unstated) as Ellipsis, none as empty."""
    kinds = [(a, inspect.Parameter.POSITIONAL_ONLY) for a in args.posonlyargs] + \
            [(a, inspect.Parameter.POSITIONAL_OR_KEYWORD) for a in args.args]
    defaults = [None] * (len(kinds) - len(args.defaults)) + list(args.defaults)
    rows = [(a.arg, kind, d) for (a, kind), d in zip(kinds, defaults)]
    if args.vararg:
        rows.append((args.vararg.arg, inspect.Parameter.VAR_POSITIONAL, None))
    rows += [(a.arg, inspect.Parameter.KEYWORD_ONLY, d) for a, d in zip(args.kwonlyargs, args.kw_defaults)]
    if args.kwarg:
        rows.append((args.kwarg.arg, inspect.Parameter.VAR_KEYWORD, None))
    return [(name, kind, inspect.Parameter.empty if d is None else ast.literal_eval(d)) for name, kind, d in rows]


CALLABLES = runtime_callables()
DECLARED = stub_declarations()


@pytest.mark.parametrize("name", sorted(CALLABLES))
def test_every_callable_has_a_signature(name):
    signature = inspect.signature(CALLABLES[name])
    if "." in name:  # a method: self first and positional only, as Python's own methods written in C
        first = next(iter(signature.parameters.values()))
        assert (first.name, first.kind) == ("self", inspect.Parameter.POSITIONAL_ONLY)


def test_every_public_callable_is_declared_in_the_stubs():
    public = {name for name in CALLABLES if not name.rpartition(".")[2].startswith("_")
              or name.endswith(("__iter__", "__next__"))}
    assert public - set(DECLARED) == set()


@pytest.mark.parametrize("name", sorted(DECLARED))
def test_the_signature_is_the_one_the_stubs_declare(name):
    # The stubs declare self as any Python method does; a class's signature has none.
    stated = [p for p in declared_parameters(DECLARED[name]) if p[0] != "self"]
    found = [(p.name, p.kind, p.default) for p in inspect.signature(CALLABLES[name]).parameters.values()]
    found = found["." in name:]
    # A default the stubs leave unstated (...) need only exist.
    found = [(n, k, ... if s is ... and d is not inspect.Parameter.empty else d)
             for (n, k, d), (_, _, s) in zip(found, stated + [(None, None, None)] * len(found))]
    assert found == stated


def test_a_bound_method_binds_as_the_call_does():
    tables = qv.Tables(Path(__file__).resolve().parents[2] / "data")
    bound = inspect.signature(tables.score)
    assert list(bound.parameters) == list(inspect.signature(qv.Tables.score).parameters)[1:]
    arguments = bound.bind("model.pdb", all_models=True).arguments
    assert arguments == {"structure": "model.pdb", "all_models": True}
