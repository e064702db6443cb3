"""Score.to_dict is the row `qv score` writes: its header's columns in order,
its numbers to the digits it prints, its empty fields as None."""
import shutil

import pytest

import qv
from places import BIN, DATA, UBIQUITIN
from tool_rows import field, printed, qv_score_rows


@pytest.mark.skipif(BIN is None, reason="QV_BIN_DIR names the folder of the built qv")
@pytest.mark.parametrize("program", ["both", "calQV", "calQVSCB4"])
def test_a_score_as_a_dict_is_the_row_qv_score_writes(tmp_path, program):
    shutil.copy(UBIQUITIN, tmp_path / "1ubq.pdb")
    (tmp_path / "water.pdb").write_text("HETATM    1  O   HOH A   1       0.000   0.000   0.000  1.00  0.00\n")
    paths = [tmp_path / "1ubq.pdb", tmp_path / "water.pdb", tmp_path / "missing.pdb"]
    header, rows = qv_score_rows(paths, program)
    scores = qv.Tables(DATA).score_many(paths, threads=1, program=program)
    assert len(rows) == len(scores) == len(paths)
    for score, row in zip(scores, rows):
        as_dict = score.to_dict(program=program)
        assert list(as_dict) == header
        assert {c: printed(c, v) for c, v in as_dict.items()} == {c: field(c, t) for c, t in zip(header, row)}
        if score.model:  # the programs that gave a result are the programs asked for
            assert score.to_dict() == as_dict
        # The same row with its text as bytes (these names are ASCII: the bytes of the str).
        assert score.to_dict(program=program, as_bytes=True) == \
            {c: v.encode() if isinstance(v, str) else v for c, v in as_dict.items()}
    # calQV scores a lone water; calQVSCB4 reads no atoms in it.
    assert [r[header.index("status")] for r in rows] == ["ok", "ok" if program == "calQV" else "failed", "failed"]
    assert rows[0][header.index("calQV_z" if program != "calQVSCB4" else "calQVSCB4_z")] != ""


def test_a_structure_from_memory_is_a_row_with_an_empty_path():
    score = qv.Tables(DATA).score_text(UBIQUITIN.read_text())
    assert score.to_dict(as_bytes=True)["path"] == b""
    row = score.to_dict()
    assert row["path"] == "" and row["model"] == 1 and row["status"] == "ok" and row["error"] is None
    assert row["calQVSCB4_total"] == qv.Tables(DATA).score(UBIQUITIN).calQVSCB4.total
