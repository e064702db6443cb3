"""Tables.profile_many: the profiles of many files as one long table, each
structure's rows those of its own profile, as qv profile writes them."""
import csv
import io
import math
import shutil
import subprocess

import pytest

import qv
from places import BIN, DATA, UBIQUITIN

COLUMNS = ["chain", "residue", "icode", "name", "distance", "orientation", "total", "z", "local_z"]


def same(a, b):
    return a == b or (isinstance(a, float) and math.isnan(a) and math.isnan(b))


@pytest.fixture
def folder(tmp_path):
    (tmp_path / "set" / "sub").mkdir(parents=True)
    shutil.copy(UBIQUITIN, tmp_path / "set" / "a.pdb")
    shutil.copy(UBIQUITIN, tmp_path / "set" / "sub" / "b.pdb")
    return tmp_path


def test_rows_are_each_structures_own_profile_in_input_order(folder):
    tables = qv.Tables(DATA)
    missing = folder / "missing.pdb"
    cases = [
        ([UBIQUITIN, missing, UBIQUITIN], "calQVSCB4", [str(UBIQUITIN), str(missing), str(UBIQUITIN)]),
        (folder / "set", "calQV", [str(folder / "set" / "a.pdb"), str(folder / "set" / "sub" / "b.pdb")]),
        (iter([str(UBIQUITIN)]), None, [str(UBIQUITIN)]),
    ]
    for paths, program, files in cases:
        long = tables.profile_many(paths, program=program, window=5, threads=2)
        assert long["paths"] == files
        assert [p.ok for p in long["programs"]] == [f != str(missing) for f in files]
        row = 0
        for path, score in zip(files, long["programs"]):
            own = tables.profile(path, program=program, window=5)
            assert repr(score) == repr(own["program"])
            for k in range(len(own["total"])):
                assert long["path"][row] == path and long["model"][row] == 1
                for column in COLUMNS:
                    assert same(long[column][row].item(), own[column][k].item()), (path, column, k)
                row += 1
        assert row == len(long["path"]) == len(long["local_z"])


def test_the_frame_is_the_tools_long_table(folder):
    if BIN is None:
        pytest.skip("the qv tool is not built here")
    pytest.importorskip("pandas")
    tables = qv.Tables(DATA)
    frame = qv.to_dataframe(tables.profile_many(folder / "set"))
    assert list(frame.columns) == ["path", "model"] + COLUMNS
    run = subprocess.run([str(BIN / "qv"), "profile", "--data", str(DATA), str(folder / "set")],
                         capture_output=True, text=True, check=True)
    rows = list(csv.DictReader(io.StringIO(run.stdout), delimiter="\t"))
    assert len(rows) == len(frame) > 0
    for row, (_, line) in zip(rows, frame.iterrows()):
        assert row["path"] == line["path"] and int(row["model"]) == line["model"]
        assert (row["chain"], int(row["residue"]), row["name"]) == (line["chain"], line["residue"], line["name"])
        assert f"{line['total']:.6f}" == row["total"]


def test_a_request_no_structure_can_answer_raises():
    tables = qv.Tables(DATA, "calQV")
    with pytest.raises(qv.Error):
        tables.profile_many([UBIQUITIN], program="calQVSCB4")
    with pytest.raises(ValueError):
        tables.profile_many([UBIQUITIN], window=0)
