"""Many structures as a stream: scores in input order from any iterable of
paths (a generator, a glob, folders), only a few paths ahead of the scores
given back, and a batch that Ctrl-C stops."""
import json
import os
import signal
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import pytest

import qv
from places import DATA, UBIQUITIN


def fields(score):
    programs = [getattr(score, name) for name in ("calQV", "calQVSCB4")]
    return (score.path, score.model, score.ok, score.error,
            [(p.ok, p.total, p.z) if p is not None else None for p in programs])


@pytest.fixture(scope="module")
def tables():
    return qv.Tables(DATA)


def test_any_iterable_of_paths_scores_in_input_order(tables, tmp_path):
    for name in ("b.pdb", "a.pdb.gz", "notes.txt"):
        (tmp_path / name).write_bytes(UBIQUITIN.read_bytes())
    inputs = [UBIQUITIN, "/nonexistent/x.pdb", tmp_path, UBIQUITIN]
    # The folder gives its structure files, sorted, as qv score finds them.
    expanded = [str(UBIQUITIN), "/nonexistent/x.pdb", str(tmp_path / "a.pdb.gz"), str(tmp_path / "b.pdb"),
                str(UBIQUITIN)]
    one_by_one = [fields(tables.score(path)) for path in expanded]
    for threads in (1, 2, 5):
        assert [fields(s) for s in tables.score_many(iter(inputs), threads=threads)] == one_by_one
        assert [fields(s) for s in tables.iter_scores(p for p in inputs)] == one_by_one
    globbed = sorted(str(p) for p in tmp_path.glob("*.pdb*"))
    assert len(globbed) == 2
    assert sorted(s.path for s in tables.iter_scores(tmp_path.glob("*.pdb*"))) == globbed


def test_one_path_is_one_input_a_folder_searched_as_qv_score_searches_it(tables, tmp_path):
    (tmp_path / "deep" / "er").mkdir(parents=True)
    for name in ("b.pdb", "deep/er/a.cif", "deep/c.pdb.gz", "notes.txt"):
        (tmp_path / name).write_bytes(UBIQUITIN.read_bytes())
    found = [str(tmp_path / name) for name in ("b.pdb", "deep/c.pdb.gz", "deep/er/a.cif")]
    cases = {  # one input: what it stands for
        str(tmp_path): found, tmp_path: found, os.fsencode(tmp_path): found,
        str(UBIQUITIN): [str(UBIQUITIN)], UBIQUITIN: [str(UBIQUITIN)],
        "/nonexistent/x.pdb": ["/nonexistent/x.pdb"],
    }

    def run(path):
        return ([s.path for s in tables.iter_scores(path, threads=2)], [s.path for s in tables.score_many(path)])

    with ThreadPoolExecutor(4) as pool:  # from several threads at once, twice over
        done = list(pool.map(run, list(cases) * 2))
    assert done == [(paths, paths) for paths in list(cases.values()) * 2]
    assert tables.score_many(tmp_path) == tables.score_many([tmp_path]) == tables.score_many(found)


@pytest.mark.parametrize("threads", [1, 2, 8])
def test_paths_are_taken_only_a_few_per_thread_ahead(tables, threads):
    taken = 0

    def paths():
        nonlocal taken
        for k in range(2000):
            taken += 1
            yield UBIQUITIN if k % 100 == 0 else "/nonexistent/%d.pdb" % k

    given = 0
    ahead = 0
    for score in tables.iter_scores(paths(), threads=threads):
        given += 1
        ahead = max(ahead, taken - given)
    assert given == 2000
    assert ahead <= 4 * max(threads, 1), ahead


def test_a_stream_starts_no_more_threads_than_files(tables):
    """`threads` is the most a stream runs: one file asked of 20000 threads
    starts one thread, not 20000."""
    before = len(os.listdir("/proc/self/task"))
    scores = tables.iter_scores([UBIQUITIN], threads=20000)
    assert next(scores).ok
    assert len(os.listdir("/proc/self/task")) - before <= 1


def bad_after(before, bad):
    """The paths of `before`, then `bad`: raised when an exception, else
    given as an item, with a good path after it."""
    yield from before
    if isinstance(bad, BaseException):
        raise bad
    yield bad
    yield UBIQUITIN


@pytest.mark.parametrize("threads", [1, 2, 8])
@pytest.mark.parametrize("before, bad, error", [
    ([UBIQUITIN] * 3, PermissionError("no entry"), PermissionError),
    ([UBIQUITIN] * 3, 42, TypeError),
    ([UBIQUITIN, "/nonexistent/x.pdb"], "bad\0path", ValueError),
    ([UBIQUITIN] * 3, KeyboardInterrupt(), KeyboardInterrupt),
], ids=["the input raises", "not a path", "a null byte", "an interrupt"])
def test_a_bad_input_item_is_raised_after_the_scores_of_the_paths_before_it(tables, threads, before, bad,
                                                                           error):
    # An interrupt is not held back behind the paths in flight.
    expected = [] if error is KeyboardInterrupt else [fields(tables.score(path)) for path in before]
    given = []
    scores = tables.iter_scores(bad_after(before, bad), threads=threads)
    with pytest.raises(error):
        for score in scores:
            given.append(fields(score))
    assert given == expected
    assert list(scores) == []
    with pytest.raises(error):
        tables.score_many(bad_after(before, bad), threads=threads)


CHILD = r"""
import signal, sys, qv
# Python leaves Ctrl-C ignored when its parent did (a shell's background job).
signal.signal(signal.SIGINT, signal.default_int_handler)
tables = qv.Tables(sys.argv[1])
def paths():
    print("started", flush=True)
    for _ in range(100000):
        yield sys.argv[2]
try:
    if sys.argv[3] == "score_many":
        tables.score_many(paths(), threads=2)
    else:
        for _ in tables.iter_scores(paths(), threads=2):
            pass
except KeyboardInterrupt:
    print("interrupted", flush=True)
    sys.exit(3)
print("finished", flush=True)
"""


@pytest.mark.parametrize("call", ["score_many", "iter_scores"])
def test_ctrl_c_stops_a_batch(call):
    child = subprocess.Popen([sys.executable, "-c", CHILD, str(DATA), str(UBIQUITIN), call],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=os.environ)
    assert child.stdout.readline() == "started\n"
    child.send_signal(signal.SIGINT)
    # 100,000 structures would take many minutes: only an interrupt that
    # works ends it before the guard below.
    out, err = child.communicate(timeout=300)
    assert child.returncode == 3, (out, err)
    assert out == "interrupted\n", (out, err)


INTERRUPTED_FOLDER = r"""
import json, os, signal, sys, threading
import qv
tables = qv.Tables(sys.argv[1])
size = os.path.getsize(sys.argv[3])
read_at = {}

def bytes_read():
    with open("/proc/self/io") as io:
        return next(int(line.split()[1]) for line in io if line.startswith("rchar:"))

def interrupt_once_scoring_runs():
    start = bytes_read()
    while bytes_read() < start + 2 * size:
        pass
    read_at["signal"] = bytes_read()
    os.kill(os.getpid(), signal.SIGINT)

def on_interrupt(number, frame):
    read_at["handler"] = bytes_read()
    raise KeyboardInterrupt

signal.signal(signal.SIGINT, on_interrupt)
threading.Thread(target=interrupt_once_scoring_runs, daemon=True).start()
try:
    tables.score_many([sys.argv[2]], threads=2)
except KeyboardInterrupt:
    print(json.dumps((read_at["handler"] - read_at["signal"]) / size))
"""


def test_ctrl_c_stops_a_folder_of_quick_files(tmp_path):
    # A folder's files are pushed with no Python code run between them, and
    # each is scored long before a wait times out: the interrupt must still be
    # seen within the files in flight, not after the whole folder.
    for k in range(2000):
        (tmp_path / ("m%d.pdb" % k)).symlink_to(UBIQUITIN)
    run = subprocess.run([sys.executable, "-c", INTERRUPTED_FOLDER, str(DATA), str(tmp_path), str(UBIQUITIN)],
                         capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stderr
    files_read_after_the_signal = json.loads(run.stdout)
    assert files_read_after_the_signal <= 4 * 2 + 2


FORKED = r"""
import gc, json, os, signal, sys, time
import qv
tables = qv.Tables(sys.argv[1])
path, use = sys.argv[2], sys.argv[3]
scores = tables.iter_scores([path] * 40, threads=2)
first = next(scores)  # the workers now hold files
pid = os.fork()
if pid == 0:
    code = 0
    if use != "nothing":
        try:
            next(scores) if use == "next" else scores.in_flight
            code = 10
        except qv.Error as error:
            code = 0 if "fork" in str(error) else 11
    # New work starts threads of its own; the inherited stream goes without
    # joining its parent's.
    if [s.calQVSCB4.total for s in tables.score_many([path] * 3, threads=2)] != [first.calQVSCB4.total] * 3:
        code = 12
    del scores
    gc.collect()
    sys.exit(code)
deadline = time.monotonic() + 120
while True:
    done, status = os.waitpid(pid, os.WNOHANG)
    if done:
        outcome = os.waitstatus_to_exitcode(status)
        break
    if time.monotonic() > deadline:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        outcome = "hung"
        break
    time.sleep(0.05)
rest = [s.calQVSCB4.total for s in scores]
print(json.dumps([outcome, rest == [first.calQVSCB4.total] * 39]))
"""


@pytest.mark.parametrize("use", ["next", "in_flight", "nothing"])
def test_a_child_forked_while_a_stream_runs_has_a_dead_stream_and_fresh_threads(use):
    # The child answers by its exit status: 0 when the inherited stream
    # raised qv.Error and its own threads scored, the status of a signal
    # when it aborted, "hung" when it waited for the parent's workers.
    run = subprocess.run([sys.executable, "-c", FORKED, str(DATA), str(UBIQUITIN), use],
                         capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stderr
    assert json.loads(run.stdout) == [0, True], run.stderr
