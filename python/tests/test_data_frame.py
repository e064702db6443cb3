"""qv.to_dataframe: the rows of `qv score` as pandas reads its TSV; pandas imported by that call only."""
import io
import re
import subprocess
import sys
import textwrap

import pytest

import qv
from places import BIN, DATA, SOURCE, UBIQUITIN
from tool_rows import qv_score_output, varied_structures


def test_importing_qv_does_not_import_pandas():
    run = subprocess.run([sys.executable, "-c", "import sys, qv; print(sorted(m for m in sys.modules if m.startswith('pandas')))"],
                         capture_output=True, text=True, check=True)
    assert run.stdout.strip() == "[]"


def test_without_pandas_the_helper_says_what_to_install(monkeypatch):
    monkeypatch.setitem(sys.modules, "pandas", None)  # import pandas then raises ImportError
    with pytest.raises(ImportError, match="python3-pandas") as raised:
        qv.to_dataframe([])
    assert "pip install pandas" in str(raised.value) and isinstance(raised.value.__cause__, ImportError)


def documented_read_scores():
    """read_scores and QV_DTYPES as docs/python.md gives them to users."""
    text = (SOURCE / "docs" / "python.md").read_text()
    blocks = re.findall(r"(?:^(?: {4}.*)?\n)+", text, flags=re.M)
    (block,) = [b for b in blocks if "def read_scores(" in b]
    names = {}
    exec(textwrap.dedent(block), names)
    return names["read_scores"], names["QV_DTYPES"]


# Which of varied_structures(folder, 2): two that score, a water calQVSCB4 fails on, a missing file.
ROW_MIXES = {
    "all ok": [0, 1],
    "all failed": [2, 3],
    "unreadable only": [3],
    "mixed": [0, 1, 2, 3],
    "no rows": [],
}


@pytest.mark.skipif(BIN is None, reason="QV_BIN_DIR names the folder of the built qv")
@pytest.mark.parametrize("mix, program", [(mix, "both") for mix in ROW_MIXES]
                         + [("mixed", "calQV"), ("mixed", "calQVSCB4")])
def test_the_frame_is_what_pandas_reads_from_qv_score_with_the_documented_dtypes(tmp_path, mix, program):
    pytest.importorskip("pandas")
    numpy = pytest.importorskip("numpy")
    read_scores, dtypes = documented_read_scores()
    structures = varied_structures(tmp_path, 2)
    paths = [structures[k] for k in ROW_MIXES[mix]]
    # From a stream of Scores; the columns are those of the programs that gave a result.
    scores = list(qv.Tables(DATA).iter_scores(paths, threads=1, program=program))
    frame = qv.to_dataframe(iter(scores))
    # qv score wants an input: the rows of no paths are its header alone.
    text = qv_score_output(paths, program) if paths else qv_score_output(structures, program).split("\n")[0] + "\n"
    expected = read_scores(io.StringIO(text))
    assert list(frame.columns) == list(expected.columns) and len(frame) == len(expected) == len(paths)
    assert frame.dtypes.to_dict() == expected.dtypes.to_dict() == {c: dtypes[c] for c in frame.columns}
    for column in frame.columns:
        if dtypes[column] == "string":
            assert frame[column].tolist() == expected[column].tolist(), column
        else:  # to the digits qv score prints; NaN and <NA> where it left the field empty
            numpy.testing.assert_allclose(frame[column].astype("float64"), expected[column].astype("float64"),
                                          rtol=0, atol=1e-3 if column.endswith("_z") else 1e-6, err_msg=column)
    # One rule for a field the tool leaves empty (an ok row's error, a failed row's numbers): None in
    # to_dict, <NA> or NaN in the frame and in what pandas reads.
    for k, score in enumerate(scores):
        as_dict = score.to_dict(program=columns_of_frame(frame))
        assert list(as_dict) == list(frame.columns)
        for column, value in as_dict.items():
            assert (value is None) == frame[column].isna().iloc[k] == expected[column].isna().iloc[k], (k, column)
            if column == "error":
                assert (value is None) == score.ok, (k, column)


def columns_of_frame(frame):
    programs = [p for p in ("calQV", "calQVSCB4") if f"{p}_total" in frame.columns]
    return programs[0] if len(programs) == 1 else "both"


def test_frames_of_shards_concatenate_to_the_frame_of_all_their_scores(tmp_path):
    pandas = pytest.importorskip("pandas")
    tables = qv.Tables(DATA)
    structures = varied_structures(tmp_path, 2)
    shards = [[tables.score(structures[k]) for k in mix] for mix in ROW_MIXES.values()]
    joined = pandas.concat([qv.to_dataframe(shard) for shard in shards], ignore_index=True)
    pandas.testing.assert_frame_equal(joined, qv.to_dataframe([s for shard in shards for s in shard]))


@pytest.mark.parametrize("programs, program, columns_of", [
    ([], None, "both"),
    (["calQV"], None, "calQV"),
    (["calQV", "calQVSCB4"], None, "both"),
    (["calQVSCB4", None], None, "calQVSCB4"),  # None: a file that could not be read
    ([None], None, "both"),
    (["both"], "calQV", "calQV"),
])
def test_the_columns_are_those_of_every_program_that_gave_a_result(programs, program, columns_of):
    pandas = pytest.importorskip("pandas")
    tables = qv.Tables(DATA)
    scores = [tables.score(UBIQUITIN if p else "missing.pdb", program=p) for p in programs]
    frame = qv.to_dataframe(scores, program=program)
    assert isinstance(frame, pandas.DataFrame)
    assert list(frame.columns) == list(tables.score("missing.pdb").to_dict(program=columns_of))
    # pandas holds None as NaN or <NA>
    records = [{c: None if pandas.isna(v) else v for c, v in row.items()} for row in frame.to_dict("records")]
    assert records == [s.to_dict(program=columns_of) for s in scores]


def test_anything_but_scores_is_refused():
    pytest.importorskip("pandas")
    with pytest.raises(TypeError, match="qv.Score objects, not dict"):
        qv.to_dataframe([qv.Tables(DATA).score(UBIQUITIN).to_dict()])


PROFILE_DTYPES = {"chain": "string", "residue": "int64", "icode": "string", "name": "string",
                  "distance": "float64", "orientation": "float64", "total": "float64", "z": "float64",
                  "local_z": "float64"}


@pytest.mark.skipif(BIN is None, reason="QV_BIN_DIR names the folder of the built qv")
@pytest.mark.parametrize("program, structure, residue_z", [
    ("calQVSCB4", "ubiquitin", True), ("calQV", "ubiquitin", True), ("calQVSCB4", "ubiquitin", False),
    ("calQVSCB4", "water", True),  # fails: no rows, the same columns
])
def test_a_profile_frame_is_what_pandas_reads_from_qv_profile(tmp_path, program, structure, residue_z):
    pandas = pytest.importorskip("pandas")
    data = DATA
    if not residue_z:  # tables without residues.tsv: no z of a residue
        data = tmp_path / "tables"
        data.mkdir()
        for table in DATA.iterdir():
            if table.name != "residues.tsv":
                (data / table.name).symlink_to(table)
    path = UBIQUITIN
    if structure == "water":
        path = tmp_path / "water.pdb"
        path.write_text("HETATM    1  O   HOH A   1       0.000   0.000   0.000  1.00  0.00\n")
    profile = qv.Tables(data).profile(path, program=program)
    frame = qv.to_dataframe(profile)

    def qv_profile(structure):
        return subprocess.run([str(BIN / "qv"), "profile", "--data", str(data), "--program", program, str(structure)],
                              capture_output=True, text=True).stdout

    # A structure that fails prints nothing: its frame has the header of one that does not.
    text = qv_profile(path) or qv_profile(UBIQUITIN).split("\n")[0] + "\n"
    expected = pandas.read_csv(io.StringIO(text), sep="\t", keep_default_na=False,
                               na_values={"z": [""], "local_z": [""]}, dtype=PROFILE_DTYPES)
    assert list(frame.columns) == list(expected.columns) == list(PROFILE_DTYPES)
    assert frame.dtypes.to_dict() == expected.dtypes.to_dict()
    assert len(frame) == len(profile["total"]) and (len(frame) == 0) == (structure == "water")
    if len(frame):
        assert frame["z"].isna().all() == (not residue_z)
    # To the digits qv profile prints.
    pandas.testing.assert_frame_equal(frame, expected, check_exact=False, rtol=0, atol=1e-3, check_index_type=False)


def test_a_profile_frame_takes_no_program():
    pytest.importorskip("pandas")
    profile = qv.Tables(DATA).profile(UBIQUITIN)
    with pytest.raises(ValueError, match="give no program"):
        qv.to_dataframe(profile, program="calQV")
