"""The Dask recipe of docs/clusters.md, python/examples/dask_scores.py, run as it is on a cluster of two
worker processes on this machine: its rows are those of one `qv score` run over the same files."""
import os
import runpy
import subprocess
import sys

import pytest

import qv
from places import BIN, DATA, SOURCE
from tool_rows import field, printed, qv_score_rows, tsv_rows, varied_structures

distributed = pytest.importorskip("distributed")
RECIPE = SOURCE / "python" / "examples" / "dask_scores.py"


@pytest.mark.skipif(BIN is None, reason="QV_BIN_DIR names the folder of the built qv")
def test_the_recipe_writes_the_rows_qv_score_writes(tmp_path):
    paths = varied_structures(tmp_path, 40)  # several chunks, each of a few files
    odd = tmp_path / "tab\there\\and back.pdb"  # a name that would split a row or read as an escape
    odd.write_bytes(paths[5].read_bytes())
    paths.insert(1, odd)
    paths.insert(2, tmp_path / f"{paths[0].name} ")  # a line is the path as it stands: no such file
    listing = tmp_path / "paths.txt"
    listing.write_text("# models\r\n\n" + "".join(f"{p}\r\n" for p in paths))
    run = subprocess.run([sys.executable, str(RECIPE), str(DATA), str(listing)], capture_output=True, text=True,
                         cwd=tmp_path)
    assert run.returncode == 1, run.stderr  # as qv score: rows written, some failed
    header, rows = tsv_rows(run.stdout)
    tool_header, tool_rows = qv_score_rows(paths)
    assert header == tool_header and len(rows) == len(tool_rows) == len(paths)
    for row, tool_row in zip(rows, tool_rows):
        assert {c: printed(c, field(c, t)) for c, t in zip(header, row)} == \
            {c: field(c, t) for c, t in zip(header, tool_row)}
    assert [r[header.index("status")] for r in rows[-2:]] == ["failed", "failed"]


@pytest.mark.parametrize("listing, data, out, message", [
    ("a path", "nowhere", "pipe", "dask_scores.py: "),
    (None, str(DATA), "pipe", "dask_scores.py: "),  # no list file
    ("", str(DATA), "pipe", "no structure files"),
    ("# none yet\r\n\n\r\n", str(DATA), "pipe", "no structure files"),
    ("a path", str(DATA), "closed", "cannot write the rows to standard output"),
    ("a path", str(DATA), "/dev/full", "No space left on device"),
])
def test_a_run_that_fails_writes_no_rows_and_exits_3(tmp_path, listing, data, out, message):
    """As qv score: a list that names no file, tables or a list not found, and a table with nowhere to go."""
    if listing is not None:
        path = varied_structures(tmp_path, 1)[0]
        (tmp_path / "paths.txt").write_text(f"{path}\n" if listing == "a path" else listing)
    command = [sys.executable, str(RECIPE), data, "paths.txt"]
    if out == "closed":
        command = ["sh", "-c", 'exec "$@" >&-', "sh", *command]
    with open(out, "wb") if out.startswith("/") else open(os.devnull, "rb") as sink:
        run = subprocess.run(command, stdout=subprocess.PIPE if out == "pipe" else sink,
                             stderr=subprocess.PIPE, text=True, cwd=tmp_path)
    assert (run.returncode, run.stdout or "") == (3, ""), run.stderr
    assert run.stderr.startswith("dask_scores.py: ") and message in run.stderr, run.stderr


@pytest.mark.skipif(BIN is None, reason="QV_BIN_DIR names the folder of the built qv")
def test_paths_and_messages_that_are_not_utf8_keep_the_bytes_qv_score_writes(tmp_path):
    folder = os.fsencode(tmp_path)
    scored, missing = folder + b"/caf\xe9.pdb", folder + b"/caf\xe9 missing.pdb"
    with open(scored, "wb") as copy:
        copy.write(varied_structures(tmp_path, 1)[0].read_bytes())
    (tmp_path / "paths.txt").write_bytes(scored + b"\n" + missing + b"\n")
    recipe = subprocess.run([sys.executable, str(RECIPE), str(DATA), "paths.txt"], capture_output=True,
                            cwd=tmp_path)
    tool = subprocess.run([str(BIN / "qv"), "score", "-q", "--data", str(DATA), "@paths.txt"],
                          capture_output=True, cwd=tmp_path)
    assert recipe.returncode == tool.returncode == 1, recipe.stderr

    def text_fields(table):
        lines = [line.split(b"\t") for line in table.splitlines() if not line.startswith(b"#")]
        keep = [k for k, column in enumerate(lines[0]) if column in (b"path", b"status", b"error")]
        return [[line[k] for k in keep] for line in lines]

    fields = text_fields(recipe.stdout)
    assert fields == text_fields(tool.stdout)
    assert [row[0] for row in fields[1:]] == [scored, missing] and missing in fields[2][2]


def test_each_worker_process_loads_the_tables_once(tmp_path):
    recipe = runpy.run_path(str(RECIPE))
    paths = varied_structures(tmp_path, 6)
    with recipe["local_cluster"]() as cluster, distributed.Client(cluster) as client:
        rows = recipe["score_on_cluster"](client, qv.Tables(DATA), paths, chunk_size=1)
        loads = client.run(lambda: qv._tables_loads())  # a pybind11 function itself does not pickle
    assert [row["path"] for row in rows] == [os.fsencode(p) for p in paths]
    assert sorted(loads.values()) == [1, 1]
