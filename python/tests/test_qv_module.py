"""The qv Python module against the scorers: the same numbers, rows in
order under threads, failed rows, profiles that add up, gemmi structures
scored as their files."""
import gzip
import json
import os
import pickle
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

import qv
from places import BIN, DATA, SOURCE, UBIQUITIN

GOLDEN = SOURCE.parent / "shared" / "golden"


def line(total):
    return "QV potential = %15.6f kcal/mol\n" % total


def program_says(program, tables, structure):
    """What a scorer prints for a structure: (status, stdout, stderr)."""
    run = subprocess.run([str(BIN / program), str(structure)], cwd=tables, capture_output=True, text=True)
    return run.returncode, run.stdout, run.stderr


def test_the_module_in_use_is_the_one_asked_for():
    expected = os.environ.get("QV_EXPECT_MODULE_IN")
    if expected:
        assert Path(qv.__file__).resolve().is_relative_to(Path(expected).resolve()), qv.__file__
        # Installed, the module finds the tables installed with it: in the
        # prefix's share/qv, or those a wheel holds.
        if "QV_DATA" not in os.environ:
            tables = os.environ.get("QV_EXPECT_TABLES_IN", Path(expected) / "share" / "qv")
            assert Path(qv.Tables().folder) == Path(tables)


@pytest.fixture(scope="module")
def golden_tables(tmp_path_factory):
    if not (GOLDEN / "gen_counts.py").exists():
        pytest.skip("no golden outputs beside the project")
    folder = tmp_path_factory.mktemp("seed11")
    subprocess.run([sys.executable, str(GOLDEN / "gen_counts.py"), "--seed", "11", "--out", str(folder)],
                   check=True, capture_output=True)
    return folder


def test_golden_structures_give_the_programs_printed_lines(golden_tables):
    tables = qv.Tables(golden_tables)
    rows = [r.split("\t") for r in (GOLDEN / "expected.tsv").read_text().splitlines()[1:]]
    checked = 0
    for set_name, structure, program, status, stdout in rows:
        if set_name != "seed 11 realistic":
            continue
        score = tables.score(GOLDEN / "structures" / structure)
        result = getattr(score, program)
        if status == "0":
            assert result.ok, (structure, program, result.error)
            assert line(result.total) == stdout.replace("\\n", "\n").rstrip("\n") + "\n", (structure, program)
        else:
            assert not result.ok, (structure, program)
        checked += 1
    assert checked > 0


@pytest.mark.skipif(BIN is None, reason="QV_BIN_DIR names the folder of the built scorers")
def test_scores_are_the_programs_own_numbers():
    tables = qv.Tables(DATA)
    score = tables.score(UBIQUITIN)
    assert score.ok and score.path == str(UBIQUITIN) and score.model == 1
    for program in ("calQV", "calQVSCB4"):
        status, out, _ = program_says(program, DATA, UBIQUITIN)
        result = getattr(score, program)
        assert status == 0
        assert line(result.total) == out
        assert result.Nres > 0 and result.atoms > 0
        # z as qv score gives it, from the natives shipped with the tables.
        rows = subprocess.run([str(BIN / "qv"), "score", "--json", "--data", str(DATA), str(UBIQUITIN)],
                              capture_output=True, text=True, check=True).stdout
        assert round(result.z, 3) == json.loads(rows)[program]["z"]
    assert score.calQVSCB4.total == score.calQVSCB4.distance + 0.1 * score.calQVSCB4.orientation


def test_score_many_keeps_input_order_and_fails_a_missing_file_alone(tmp_path):
    tables = qv.Tables(DATA)
    shutil.copy(UBIQUITIN, tmp_path / "a.pdb")
    with gzip.open(tmp_path / "b.pdb.gz", "wb") as out:
        out.write(UBIQUITIN.read_bytes()[: len(UBIQUITIN.read_bytes()) // 2])
    (tmp_path / "water.pdb").write_text(
        "HETATM    1  O   HOH A   1       0.000   0.000   0.000  1.00  0.00\n")
    paths = [tmp_path / "a.pdb", tmp_path / "missing.pdb", tmp_path / "b.pdb.gz", tmp_path / "water.pdb"] * 3
    alone = [tables.score(p) for p in paths]
    for threads in (1, 2, 5):
        rows = tables.score_many(paths, threads=threads)
        assert [r.path for r in rows] == [str(p) for p in paths]
        assert [r.ok for r in rows] == [True, False, True, False] * 3
        for row, single in zip(rows, alone):
            assert row.error == single.error
            if row.ok:
                assert row.calQVSCB4.total == single.calQVSCB4.total
                assert row.calQV.total == single.calQV.total
    missing = rows[1]
    assert missing.model == 0 and missing.calQV is None
    assert missing.error == "Unable to open input file: " + str(paths[1])
    assert "calQVSCB4: No atoms read from PDB file" in rows[3].error


def test_profile_adds_up_to_the_total():
    tables = qv.Tables(DATA)
    for program in ("calQV", "calQVSCB4"):
        profile = tables.profile(UBIQUITIN, program=program)
        columns = ("chain", "residue", "icode", "name", "distance", "orientation", "total")
        assert len({len(profile[c]) for c in columns}) == 1
        total = profile["program"].total
        assert abs(float(profile["total"].sum()) - total) < 1e-6 * len(profile["total"])
        assert total == getattr(tables.score(UBIQUITIN), program).total
    assert list(profile["name"][:2]) == ["MET", "GLN"]


def test_text_bytes_gzip_and_gemmi_structures_score_as_their_file(tmp_path):
    gemmi = pytest.importorskip("gemmi")
    tables = qv.Tables(DATA)
    reference = tables.score(UBIQUITIN)
    structure = gemmi.read_structure(str(UBIQUITIN))
    cif = tmp_path / "1ubq.cif"
    structure.make_mmcif_document().write_file(str(cif))
    candidates = [
        tables.score_text(UBIQUITIN.read_text()),
        tables.score_text(gzip.compress(UBIQUITIN.read_bytes())),
        tables.score(structure),
        tables.score(cif),
        tables.score_text(cif.read_text()),
    ]
    for score in candidates:
        assert score.ok, score.error
        for program in ("calQV", "calQVSCB4"):
            assert getattr(score, program).total == getattr(reference, program).total
    assert tables.profile(structure)["total"].tolist() == tables.profile(UBIQUITIN)["total"].tolist()


def test_errors_carry_the_tools_messages(tmp_path):
    with pytest.raises(qv.Error, match="count tables not found: folder /nonexistent/tables holds no data.dat, qv.dat, scb.dat"):
        qv.Tables("/nonexistent/tables")
    spoilt = tmp_path / "spoilt"
    spoilt.mkdir()
    for name in ("qv.dat", "data.dat"):
        shutil.copy(DATA / name, spoilt / name)
    (spoilt / "scb.dat").write_text("not a count table\n")
    with pytest.raises(qv.Error, match="scb.dat"):
        qv.Tables(spoilt)
    only_calqv = qv.Tables(spoilt, program="calQV")  # calQV needs data.dat alone
    assert only_calqv.score(UBIQUITIN).ok  # the programs loaded are the default
    with pytest.raises(qv.Error, match="loaded for calQV"):
        only_calqv.score(UBIQUITIN, program="both")
    with pytest.raises(ValueError):
        only_calqv.score(UBIQUITIN, program="calQV5")


def test_every_model_is_a_score(tmp_path):
    tables = qv.Tables(DATA)
    atoms = [l for l in UBIQUITIN.read_text().splitlines(True) if l.startswith("ATOM")]
    models = "".join("MODEL %8d\n" % (k + 1) + "".join(atoms) + "ENDMDL\n" for k in range(3))
    (tmp_path / "models.pdb").write_text(models)
    scores = tables.score(tmp_path / "models.pdb", all_models=True)
    assert [s.model for s in scores] == [1, 2, 3]
    assert len({s.calQVSCB4.total for s in scores}) == 1
    assert tables.profile(tmp_path / "models.pdb", model=3)["program"].total == scores[2].calQVSCB4.total
    with pytest.raises(qv.Error, match="3 model"):
        tables.profile(tmp_path / "models.pdb", model=4)


def test_tables_name_their_set_and_give_no_z_from_other_tables_natives(tmp_path):
    for name in ("data.dat", "qv.dat", "scb.dat", "natives.tsv"):
        shutil.copyfile(DATA / name, tmp_path / name)
    listing = subprocess.run("sha256sum data.dat qv.dat scb.dat | sha256sum", shell=True, cwd=tmp_path,
                             capture_output=True, text=True, check=True).stdout
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        tables = qv.Tables(tmp_path)
    assert tables.fingerprint + "  -\n" == listing
    assert tables.natives_note == ""
    assert tables.score(UBIQUITIN).calQV.z is not None

    # data.dat of other counts beside the natives of the old ones.
    with open(tmp_path / "data.dat", "ab") as table:
        table.write(b"\n")
    with pytest.warns(qv.NativesWarning, match="data.dat differs"):
        changed = qv.Tables(tmp_path)
    assert changed.fingerprint != tables.fingerprint
    assert "data.dat differs" in changed.natives_note
    score = changed.score(UBIQUITIN)
    assert score.calQV.z is None and score.calQVSCB4.z is not None


def test_results_compare_and_hash_by_value(tmp_path):
    tables = qv.Tables(DATA)
    copy = tmp_path / "1ubq.pdb"
    shutil.copy(UBIQUITIN, copy)
    score = tables.score(UBIQUITIN)
    cases = [  # (another result, equal to `score` or its calQVSCB4)
        (tables.score(UBIQUITIN), True),
        (tables.score(str(UBIQUITIN).encode()), True),
        (tables.score_many([UBIQUITIN], threads=1)[0], True),
        (pickle.loads(pickle.dumps(score)), True),
        (tables.score(copy), False),  # the same numbers from another path
        (tables.score(UBIQUITIN, program="calQV"), False),
        (tables.score("missing.pdb"), False),
        (tables.score(UBIQUITIN).calQVSCB4, True),
        (tables.score(copy).calQVSCB4, True),  # a program's result holds no path
        (tables.score(UBIQUITIN).calQV, False),
        (score.to_dict(), False),
    ]
    for other, equal in cases:
        mine = score.calQVSCB4 if isinstance(other, qv.ProgramScore) else score
        assert (mine == other, mine != other, other == mine) == (equal, not equal, equal), other
        if equal:
            assert hash(mine) == hash(other)
    assert len({tables.score(UBIQUITIN), tables.score(UBIQUITIN), tables.score(copy)}) == 2
    assert tables.score("missing.pdb") == tables.score("missing.pdb")


def test_a_score_iterator_says_how_far_it_has_come():
    scores = qv.Tables(DATA).iter_scores([UBIQUITIN] * 3, threads=1)
    assert repr(scores) == "<ScoreIterator in_flight=0 workers=0>"
    next(scores)
    assert repr(scores) == f"<ScoreIterator in_flight={scores.in_flight} workers=1>" and scores.in_flight == 2
    assert len(list(scores)) == 2
    assert repr(scores) == "<ScoreIterator finished>"
