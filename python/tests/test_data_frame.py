"""qv.to_dataframe: the rows of `qv score` as pandas reads its TSV; pandas imported by that call only."""
import csv
import io
import subprocess
import sys

import pytest

import qv
from places import BIN, DATA, UBIQUITIN
from tool_rows import qv_score_output, varied_structures

TEXT_COLUMNS = ("path", "status", "error")


def test_importing_qv_does_not_import_pandas():
    run = subprocess.run([sys.executable, "-c", "import sys, qv; print(sorted(m for m in sys.modules if m.startswith('pandas')))"],
                         capture_output=True, text=True, check=True)
    assert run.stdout.strip() == "[]"


def test_without_pandas_the_helper_says_what_to_install(monkeypatch):
    monkeypatch.setitem(sys.modules, "pandas", None)  # import pandas then raises ImportError
    with pytest.raises(ImportError, match="python3-pandas") as raised:
        qv.to_dataframe([])
    assert "pip install pandas" in str(raised.value) and isinstance(raised.value.__cause__, ImportError)


@pytest.mark.skipif(BIN is None, reason="QV_BIN_DIR names the folder of the built qv")
@pytest.mark.parametrize("program", ["both", "calQV", "calQVSCB4"])
def test_the_frame_is_what_pandas_reads_from_qv_score(tmp_path, program):
    pandas = pytest.importorskip("pandas")
    numpy = pytest.importorskip("numpy")
    paths = varied_structures(tmp_path, 3)
    # From a stream of Scores; the columns are those of the programs that gave a result.
    frame = qv.to_dataframe(qv.Tables(DATA).iter_scores(paths, threads=1, program=program))
    text = qv_score_output(paths, program)
    header = text.split("\n", 1)[0].split("\t")
    expected = pandas.read_csv(io.StringIO(text), sep="\t", quoting=csv.QUOTE_NONE, keep_default_na=False,
                               na_values={c: [""] for c in header if c not in TEXT_COLUMNS})
    assert list(frame.columns) == header and len(frame) == len(expected) == len(paths)
    assert frame.dtypes.to_dict() == expected.dtypes.to_dict()
    for column in header:
        if column in TEXT_COLUMNS:
            assert frame[column].tolist() == expected[column].tolist(), column
        else:  # to the digits qv score prints
            numpy.testing.assert_allclose(frame[column], expected[column], rtol=0,
                                          atol=1e-3 if column.endswith("_z") else 1e-6, err_msg=column)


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
    # pandas holds None as NaN (and so ints beside it as floats, which compare equal)
    records = [{c: None if v != v else v for c, v in row.items()} for row in frame.to_dict("records")]
    assert records == [s.to_dict(program=columns_of) for s in scores]


def test_anything_but_scores_is_refused():
    pytest.importorskip("pandas")
    with pytest.raises(TypeError, match="qv.Score objects, not dict"):
        qv.to_dataframe([qv.Tables(DATA).score(UBIQUITIN).to_dict()])
