"""A model's confidence read from its B-factors when asked: the same in every
scoring call and in the tool's rows, the combined column as its formula,
B-factors that are no confidence refused with the tool's note."""
import csv
import io
import math
import subprocess

import pytest

import qv
from places import BIN, DATA, UBIQUITIN


def with_b_factors(text, value):
    """PDB text with each ATOM's B-factor set to value(residue number, atom name)."""
    lines = []
    for line in text.splitlines():
        if line.startswith("ATOM"):
            b = value(int(line[22:26]), line[12:16].strip())
            # Four decimals on the 0-1 scale, as its writers keep them.
            line = line[:60] + ("%6.4f" if b <= 1 else "%6.2f") % b + line[66:]
        lines.append(line)
    return "\n".join(lines) + "\n"


@pytest.fixture(scope="module")
def models(tmp_path_factory):
    """Ubiquitin with pLDDT 0-100 and 0-1 on its CAs (lower elsewhere), and with every B-factor 0."""
    folder = tmp_path_factory.mktemp("confidence")
    text = UBIQUITIN.read_text()
    plddt = lambda residue, atom: (30 + residue * 0.8) if atom == "CA" else 5.0
    files = {
        "percent": with_b_factors(text, plddt),
        "fraction": with_b_factors(text, lambda r, a: plddt(r, a) / 100),
        "zeros": with_b_factors(text, lambda r, a: 0.0),
    }
    paths = {}
    for name, contents in files.items():
        paths[name] = folder / (name + ".pdb")
        paths[name].write_text(contents)
    # The residues the programs read: 1ubq's 73-76 are at partial occupancy,
    # dropped as the scorers drop them.
    read = [int(line[22:26]) for line in text.splitlines()
            if line.startswith("ATOM") and line[12:16] == " CA " and float(line[54:60]) > 0.999]
    assert read == list(range(1, 73))
    return paths, sum(30 + r * 0.8 for r in read) / len(read)


def test_every_scoring_call_reads_the_same_confidence_and_zconf_is_its_formula(models):
    paths, mean = models
    tables = qv.Tables(DATA)
    ordered = [paths["percent"], paths["fraction"], paths["zeros"]]
    one_by_one = [tables.score(p, confidence="b-factor") for p in ordered]
    assert tables.score_many(ordered, threads=2, confidence="b-factor") == one_by_one
    assert list(tables.iter_scores(ordered, threads=2, confidence="b-factor")) == one_by_one
    assert tables.score_text(ordered[0].read_text(), confidence="b-factor").confidence == one_by_one[0].confidence
    for score in one_by_one[:2]:
        assert score.confidence == pytest.approx(mean, abs=1e-9)
        assert score.confidence_note == ""
        for result in (score.calQV, score.calQVSCB4):
            assert result.zconf == pytest.approx(result.z - (score.confidence - 70) / 20, abs=1e-12)
    zeros = one_by_one[2]
    assert zeros.confidence is None and zeros.confidence_note == "no confidence: every B-factor is 0"
    assert zeros.calQVSCB4.zconf == zeros.calQVSCB4.z
    # Not asked for: none of it, and the energies are the same.
    plain = tables.score(paths["percent"])
    assert plain.confidence is None and plain.confidence_note == "" and plain.calQVSCB4.zconf is None
    assert plain.calQVSCB4.total == one_by_one[0].calQVSCB4.total and plain.calQV.z == one_by_one[0].calQV.z
    with pytest.raises(ValueError, match="confidence must be None or 'b-factor'"):
        tables.score(paths["percent"], confidence="plddt")


@pytest.mark.skipif(BIN is None, reason="the built tool is needed")
def test_rows_are_the_tools_with_the_confidence_columns_only_when_asked(models):
    paths, _ = models
    tables = qv.Tables(DATA)
    ordered = [str(paths["percent"]), str(paths["zeros"])]
    tool = subprocess.run([str(BIN / "qv"), "score", "-q", "--data", str(DATA), "--confidence", "b-factor"] + ordered,
                          capture_output=True, text=True, check=True)
    rows = list(csv.DictReader(io.StringIO(tool.stdout), delimiter="\t"))
    for row, path in zip(rows, ordered):
        mine = tables.score(path, confidence="b-factor").to_dict()
        assert list(mine) == list(row)
        for column, value in mine.items():
            if isinstance(value, float):
                assert row[column] == ("%.3f" % value if column.endswith(("_z", "_zconf", "confidence")) else row[column])
            elif value is None:
                assert row[column] == ""
    assert rows[1]["confidence_note"] == "no confidence: every B-factor is 0"
    assert "confidence" not in tables.score(ordered[0]).to_dict()
