"""Per-residue z and local_z of Tables.profile: the window mean of z within
a run of a chain, the same from any thread, NaN without residue norms of the
tables."""
import shutil
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import qv
from places import DATA, UBIQUITIN


def chain_runs(path, profile):
    """The run of a chain of each profile row, read from the records: a TER,
    MODEL or ENDMDL line or a new chain ID ends one."""
    run, chain, ended, run_of = 0, None, False, {}
    for line in open(path):
        if line.startswith(("TER", "MODEL ", "ENDMDL")):
            ended = True
        elif line.startswith(("ATOM  ", "HETATM")):
            if chain is not None and (ended or line[21] != chain):
                run += 1
            chain, ended = line[21], False
            run_of.setdefault((line[21].strip(), int(line[22:26]), line[26].strip()), run)
    return [run_of[(c, int(r), i)] for c, r, i in zip(profile["chain"], profile["residue"], profile["icode"])]


def window_means(chains, values, window):
    half = window // 2
    means = []
    for i in range(len(values)):
        near = [k for k in range(max(0, i - half), min(len(values), i + half + 1)) if chains[k] == chains[i]]
        means.append(sum(values[k] for k in near) / len(near))
    return np.array(means)


def test_local_z_is_the_window_mean_of_z_for_any_window():
    tables = qv.Tables(DATA)
    for program in ("calQV", "calQVSCB4"):
        for window in (1, 4, 9):
            profile = tables.profile(UBIQUITIN, program=program, window=window)
            assert not np.isnan(profile["z"]).any()
            expected = window_means(chain_runs(UBIQUITIN, profile), list(profile["z"]), window | 1)
            assert np.allclose(profile["local_z"], expected, rtol=0, atol=1e-12)


def test_the_default_window_is_the_librarys():
    tables = qv.Tables(DATA)
    profile = tables.profile(UBIQUITIN)
    expected = window_means(chain_runs(UBIQUITIN, profile), list(profile["z"]), qv.DEFAULT_WINDOW | 1)
    assert np.allclose(profile["local_z"], expected, rtol=0, atol=1e-12)
    assert not np.allclose(profile["local_z"], tables.profile(UBIQUITIN, window=qv.DEFAULT_WINDOW + 2)["local_z"])
    assert tables.strained_local_z() == tables.strained_local_z(window=qv.DEFAULT_WINDOW)


def test_profiles_from_several_threads_are_those_of_one():
    tables = qv.Tables(DATA)
    one = tables.profile(UBIQUITIN)
    with ThreadPoolExecutor(4) as pool:
        many = list(pool.map(lambda _: tables.profile(UBIQUITIN), range(16)))
    for profile in many:
        for column in ("total", "z", "local_z"):
            assert np.array_equal(profile[column], one[column])


def test_no_z_without_residue_norms(tmp_path):
    for name in ("data.dat", "qv.dat", "scb.dat", "natives.tsv"):
        shutil.copy(DATA / name, tmp_path / name)
    tables = qv.Tables(str(tmp_path))
    profile = tables.profile(UBIQUITIN)
    assert len(profile["total"]) > 0
    assert np.isnan(profile["z"]).all() and np.isnan(profile["local_z"]).all()
    assert tables.residue_norms_note == "no %s" % (tmp_path / "residues.tsv")
    assert qv.Tables(DATA).residue_norms_note == ""
    # Norms of other tables: said, with the table that differs.
    text = (DATA / "residues.tsv").read_text()
    digest = next(line for line in text.splitlines() if line.endswith("  qv.dat"))[2:66]
    (tmp_path / "residues.tsv").write_text(text.replace(digest, "0" * 64))
    other = qv.Tables(str(tmp_path))
    assert np.isnan(other.profile(UBIQUITIN)["local_z"]).all()
    assert "calQVSCB4: %s was made with other count tables (qv.dat differs)" % (tmp_path / "residues.tsv") \
        in other.residue_norms_note
    assert "calQV:" not in other.residue_norms_note


def shipped_thresholds():
    """(program, window) -> threshold, as residues.tsv's comment lines give them."""
    found = {}
    for line in (DATA / "residues.tsv").read_text().splitlines():
        words = line.split()
        if words[:2] == ["#", "strained"]:
            found[(words[2], int(words[4]))] = float(words[6])
    return found


def test_strain_thresholds_are_those_of_the_tables_from_any_thread(tmp_path):
    shipped = shipped_thresholds()
    assert {window for _, window in shipped} == set(range(1, 22, 2))
    tables = qv.Tables(DATA)
    cases = [(program, window) for program in ("calQV", "calQVSCB4") for window in (1, 8, 9, 21, 23)]
    with ThreadPoolExecutor(4) as pool:
        got = list(pool.map(lambda c: tables.strained_local_z(*c), cases))
    for (program, window), threshold in zip(cases, got):
        assert threshold == shipped.get((program, window | 1)), (program, window)
    assert tables.strained_local_z() == shipped[("calQVSCB4", 9)]
    for name in ("data.dat", "qv.dat", "scb.dat", "natives.tsv"):
        shutil.copy(DATA / name, tmp_path / name)
    assert qv.Tables(str(tmp_path)).strained_local_z("calQV") is None
