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


def zeroed_mmcif():
    """Ubiquitin as an mmCIF document with every B-factor 0: no confidence there."""
    gemmi = pytest.importorskip("gemmi")
    structure = gemmi.read_structure(str(UBIQUITIN))
    for residue in structure[0]["A"]:
        for atom in residue:
            atom.b_iso = 0.0
    return structure.make_mmcif_document()


def modelcif_text(metric_type, values):
    """Ubiquitin as mmCIF with every B-factor 0 and a ModelCIF local pLDDT
    table of `values`, one per residue 1, 2, ..."""
    gemmi = pytest.importorskip("gemmi")
    document = zeroed_mmcif()
    block = document[0]
    metric = block.init_loop("_ma_qa_metric.", ["id", "name", "type", "mode", "software_group_id"])
    metric.add_row(["1", "pLDDT", gemmi.cif.quote(metric_type), "local", "1"])
    local = block.init_loop("_ma_qa_metric_local.",
                            ["ordinal_id", "model_id", "label_asym_id", "label_seq_id", "label_comp_id",
                             "metric_id", "metric_value"])
    for k, value in enumerate(values, start=1):
        local.add_row([str(k), "1", "A", str(k), "UNK", "1", repr(value)])
    return document.as_string()


def test_a_modelcif_plddt_table_is_the_confidence_in_place_of_the_b_factors(tmp_path):
    tables = qv.Tables(DATA)
    values = [50 + 0.5 * r for r in range(1, 77)]
    cases = [("pLDDT", values, sum(values) / len(values), ""),
             ("pLDDT in [0,1]", [v / 100 for v in values], sum(values) / len(values), ""),
             ("pLDDT", values[:-1] + [120.0], None, "no confidence: a pLDDT of 120.0 in ma_qa_metric_local lies outside 0-100")]
    for k, (metric_type, table, mean, note) in enumerate(cases):
        path = tmp_path / ("model%d.cif" % k)
        path.write_text(modelcif_text(metric_type, table))
        score = tables.score(path, confidence="b-factor")
        assert score.ok, score.error
        assert score.confidence_note == note, metric_type
        if mean is None:
            assert score.confidence is None and score.calQVSCB4.zconf == score.calQVSCB4.z
        else:
            assert score.confidence == pytest.approx(mean, abs=1e-9), metric_type
        # The table does not change what the programs make of the structure.
        assert score.calQVSCB4.total == tables.score(path).calQVSCB4.total
    # Without the table, the same file's B-factors of 0 are no confidence.
    plain = tmp_path / "plain.cif"
    zeroed_mmcif().write_file(str(plain))
    assert tables.score(plain, confidence="b-factor").confidence_note == "no confidence: every B-factor is 0"


def test_profiles_carry_each_residues_confidence_only_when_asked(models):
    paths, _ = models
    tables = qv.Tables(DATA)
    for name in ("percent", "fraction"):
        profile = tables.profile(paths[name], confidence="b-factor")
        assert profile["confidence_note"] == ""
        expected = [30 + r * 0.8 for r in profile["residue"]]
        assert list(profile["confidence"]) == pytest.approx(expected, abs=1e-9)
    zeros = tables.profile(paths["zeros"], confidence="b-factor")
    assert all(math.isnan(c) for c in zeros["confidence"]) and len(zeros["confidence"]) == 72
    assert zeros["confidence_note"] == "no confidence: every B-factor is 0"
    plain = tables.profile(paths["percent"])
    assert "confidence" not in plain and "confidence_note" not in plain
    assert list(plain["total"]) == list(tables.profile(paths["percent"], confidence="b-factor")["total"])

    ordered = [paths["percent"], paths["zeros"]]
    many = tables.profile_many(ordered, threads=2, confidence="b-factor")
    assert many["confidence_notes"] == ["", "no confidence: every B-factor is 0"]
    frame = qv.to_dataframe(many)
    assert list(frame.columns)[-1] == "confidence"
    first = frame[frame["path"] == str(paths["percent"])]
    assert list(first["confidence"]) == pytest.approx([30 + r * 0.8 for r in first["residue"]], abs=1e-9)
    assert frame[frame["path"] == str(paths["zeros"])]["confidence"].isna().all()
    assert "confidence" not in qv.to_dataframe(tables.profile_many(ordered, threads=2)).columns
    with pytest.raises(ValueError, match="confidence must be None or 'b-factor'"):
        tables.profile(paths["percent"], confidence="plddt")
