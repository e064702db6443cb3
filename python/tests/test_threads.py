"""The module under threads: every entry point at once gives what it gives
alone, and the first profiles of a fresh interpreter do not wait on each
other."""
import json
import pickle
import subprocess
import sys
import threading
from concurrent.futures import ThreadPoolExecutor

import pytest

import qv
from places import DATA, UBIQUITIN


def summary(result):
    """What a result says, as plain values: Scores, lists of them, profiles."""
    if isinstance(result, dict) and "programs" in result:
        return ([summary(p) for p in result["programs"]], result["paths"], result["path"].tolist(),
                result["total"].tolist(), result["local_z"].tolist())
    if isinstance(result, dict) and "program" not in result:
        return sorted(result.items())
    if isinstance(result, list):
        return [summary(r) for r in result]
    if isinstance(result, dict):
        return (summary(result["program"]), result["total"].tolist(), result["name"].tolist(),
                result["chain"].tolist())
    if isinstance(result, qv.ProgramScore):
        return (result.ok, result.error, result.Nres, result.total, result.z, repr(result))
    return (result.path, result.model, result.ok, result.error, repr(result),
            summary(result.calQV) if result.calQV else None,
            summary(result.calQVSCB4) if result.calQVSCB4 else None)


def test_every_entry_point_on_threads_at_once_gives_what_it_gives_alone(tmp_path):
    gemmi = pytest.importorskip("gemmi")
    tables = qv.Tables(DATA)
    structure = gemmi.read_structure(str(UBIQUITIN))
    contents = UBIQUITIN.read_bytes()
    missing = tmp_path / "missing.pdb"
    calls = {
        "score a path": lambda: tables.score(UBIQUITIN),
        "score a path, every model": lambda: tables.score(UBIQUITIN, all_models=True),
        "score a missing path": lambda: tables.score(missing),
        "score a gemmi.Structure": lambda: tables.score(structure),
        "score a gemmi.Structure, every model": lambda: tables.score(structure, all_models=True),
        "score_text of str": lambda: tables.score_text(contents.decode()),
        "score_text of bytes, every model": lambda: tables.score_text(contents, all_models=True),
        "score_many": lambda: tables.score_many([UBIQUITIN, missing, UBIQUITIN], threads=2),
        "iter_scores": lambda: list(tables.iter_scores(iter([UBIQUITIN, missing, UBIQUITIN]), threads=2)),
        "pickle a Score": lambda: pickle.loads(pickle.dumps(tables.score(UBIQUITIN))),
        "pickle a Score, protocol 0": lambda: pickle.loads(pickle.dumps(tables.score(UBIQUITIN), 0)),
        "to_dict": lambda: tables.score(UBIQUITIN).to_dict(),
        "profile a path": lambda: tables.profile(UBIQUITIN),
        "profile a gemmi.Structure": lambda: tables.profile(structure, program="calQV"),
        "profile_many": lambda: tables.profile_many([UBIQUITIN, missing, UBIQUITIN], threads=2),
    }
    alone = {name: summary(call()) for name, call in calls.items()}
    rounds = [name for _ in range(12) for name in calls]
    with ThreadPoolExecutor(max_workers=6) as pool:
        together = list(pool.map(lambda name: (name, summary(calls[name]())), rounds))
    for name, result in together:
        assert result == alone[name], name


FIRST_PROFILES = """
import json, sys, threading
import qv
tables = qv.Tables(sys.argv[1])
start = threading.Barrier(4)
totals = []
def first_profile():
    start.wait()
    totals.append(tables.profile(sys.argv[2])["program"].total)
threads = [threading.Thread(target=first_profile) for _ in range(4)]
for thread in threads:
    thread.start()
for thread in threads:
    thread.join()
print(json.dumps(totals))
"""


def test_first_profiles_on_threads_of_a_fresh_interpreter_all_finish():
    # numpy is not imported before qv here: the module's own setup of it is
    # what the threads would otherwise race for. The timeout only turns a hang
    # into a failure.
    run = subprocess.run([sys.executable, "-c", FIRST_PROFILES, str(DATA), str(UBIQUITIN)],
                         capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stderr
    expected = qv.Tables(DATA).profile(UBIQUITIN)["program"].total
    assert json.loads(run.stdout) == [expected] * 4


@pytest.mark.parametrize("caller", ["another thread", "the same thread"])
def test_a_score_iterator_refuses_a_second_caller_while_it_runs(caller):
    # The input is pulled inside next(): from there a second next() is made
    # while the first is surely running. Without the refusal, threads sharing
    # one iterator corrupted the heap.
    tables = qv.Tables(DATA)
    refused = []

    def second_next():
        try:
            next(scores)
        except ValueError as error:
            refused.append(str(error))

    class Paths:
        def __init__(self):
            self.given = 0

        def __iter__(self):
            return self

        def __next__(self):
            self.given += 1
            if self.given == 2:
                if caller == "the same thread":
                    second_next()
                else:
                    thread = threading.Thread(target=second_next)
                    thread.start()
                    thread.join()
            if self.given > 3:
                raise StopIteration
            return UBIQUITIN

    scores = tables.iter_scores(Paths(), threads=2)
    assert [s.ok for s in scores] == [True] * 3
    assert refused == ["iter_scores iterator already executing"]


def test_many_threads_under_an_address_space_limit_score_as_one_does(tmp_path):
    """Each thread's stack and malloc arena keep their address space for the
    whole run: threads past what a limit holds once left the last of them too
    little, and files of many residue counts ran out of memory at threads=64
    where one thread scored them all."""
    atoms = [line for line in UBIQUITIN.read_text().splitlines(keepends=True) if line.startswith("ATOM")]
    paths = []
    for residues in range(20, 77):
        path = tmp_path / f"{residues}.pdb"
        path.write_text("".join(a for a in atoms if int(a[22:26]) <= residues) + "END\n")
        paths.append(str(path))
    one = [(s.path, s.ok, s.error, s.calQV.total, s.calQVSCB4.total)
           for s in qv.Tables(DATA).score_many(paths, threads=1)]
    assert all(ok for _, ok, _, _, _ in one)
    # The limit is set in the child once its tables are loaded, some hundred
    # megabytes over what it holds then, whatever the interpreter takes.
    child = """
import json, resource, sys, qv
tables = qv.Tables(sys.argv[1])
held = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
resource.setrlimit(resource.RLIMIT_AS, (held + int(sys.argv[2]), resource.RLIM_INFINITY))
rows = tables.score_many(sys.argv[3:], threads=64)
print(json.dumps([(s.path, s.ok, s.error, s.calQV.total if s.calQV else None,
                   s.calQVSCB4.total if s.calQVSCB4 else None) for s in rows]))
"""
    for margin in (200_000_000, 300_000_000, 400_000_000):
        run = subprocess.run([sys.executable, "-c", child, str(DATA), str(margin), *paths], capture_output=True,
                             text=True, timeout=300, check=False)
        assert run.returncode == 0, run.stderr
        assert [tuple(row) for row in json.loads(run.stdout)] == one, margin
