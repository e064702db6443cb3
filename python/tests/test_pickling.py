"""Scores pickle as their data, path bytes and all; Tables pickle as the
folder and program they were loaded from with the fingerprint of what was
loaded, load once per process, however many pickles of them arrive, in a
spawned pool too, and are refused where that folder holds other tables.
Every pickle protocol works; an iterator refuses them all."""
import copyreg
import multiprocessing
import os
import pickle
import shutil

import pytest

import qv
from places import DATA, UBIQUITIN

NOT_UTF8 = b"caf\xe9"
PROGRAM_FIELDS = ("ok", "error", "Nres", "atoms", "distance", "orientation", "total", "z", "zconf")


def program_fields(result):
    """Every field of a ProgramScore with its type: a z of None is no 0.0."""
    if result is None:
        return None
    return tuple((getattr(result, f), type(getattr(result, f))) for f in PROGRAM_FIELDS)


def fields(score):
    """Every field of a Score, its path as the bytes that open the file."""
    return (os.fsencode(score.path), score.model, program_fields(score.calQV),
            program_fields(score.calQVSCB4), score.ok, score.error, score.confidence, score.confidence_note)


def copy_tables(folder, names=("data.dat", "qv.dat", "scb.dat", "natives.tsv")):
    os.makedirs(folder)
    for name in names:
        shutil.copyfile(DATA / name, os.path.join(os.fsencode(folder), os.fsencode(name)))
    return folder


@pytest.fixture(scope="module")
def structures(tmp_path_factory):
    """A structure that scores, one under a name that is not UTF-8, a file
    that is missing (its message holds that name) and one both programs fail on."""
    folder = os.fsencode(tmp_path_factory.mktemp("structures"))
    scored = folder + b"/" + NOT_UTF8 + b".pdb"
    shutil.copyfile(UBIQUITIN, scored)
    water = folder + b"/water.pdb"
    with open(water, "w") as out:
        out.write("HETATM    1  O   HOH A   1       0.000   0.000   0.000  1.00  0.00\n")
    return [os.fsencode(UBIQUITIN), scored, folder + b"/" + NOT_UTF8 + b"-missing.pdb", water]


def test_scores_of_every_kind_come_back_field_by_field(structures, tmp_path):
    tables = qv.Tables(DATA)
    with pytest.warns(qv.NativesWarning):
        without_natives = qv.Tables(copy_tables(tmp_path / "bare", ("data.dat", "qv.dat", "scb.dat")))
    scores = [tables.score(path) for path in structures] + [
        without_natives.score(UBIQUITIN),
        tables.score(UBIQUITIN, program="calQV"),
        tables.score_text(UBIQUITIN.read_bytes()),
        tables.score(UBIQUITIN, confidence="b-factor"),
        tables.score(structures[3], confidence="b-factor"),
    ] + tables.score(UBIQUITIN, all_models=True)
    # The cases this is meant to hold: z both ways, failures, a path that is
    # not UTF-8 in the path and in the message, a structure from memory.
    assert scores[0].calQV.z is not None and scores[4].calQV.z is None
    assert not scores[2].ok and scores[2].calQV is None and not scores[3].calQVSCB4.ok
    assert NOT_UTF8 in os.fsencode(scores[1].path) and "\\xe9" in scores[2].error
    assert scores[6].path == "" and scores[5].calQVSCB4 is None
    # Confidence both ways: read (with zconf), and refused with its note.
    assert scores[7].confidence is not None and scores[7].calQVSCB4.zconf is not None
    assert scores[8].confidence is None and scores[8].confidence_note
    for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
        for score in scores:
            again = pickle.loads(pickle.dumps(score, protocol))
            assert fields(again) == fields(score)
            for result in (score.calQV, score.calQVSCB4):
                if result is not None:
                    assert program_fields(pickle.loads(pickle.dumps(result, protocol))) == program_fields(result)
    # The path and the message travel as the bytes the library holds.
    state = scores[2].__reduce_ex__(4)[2]
    assert state[1] == structures[2] and structures[2] in state[6]


@pytest.mark.parametrize("protocol", range(pickle.HIGHEST_PROTOCOL + 1))
def test_tables_pickle_under_every_protocol_and_an_iterator_under_none(protocol):
    tables = qv.Tables(DATA)
    again = pickle.loads(pickle.dumps(tables, protocol))
    assert (again.folder, again.programs, again.fingerprint) == (tables.folder, tables.programs, tables.fingerprint)
    scores = tables.iter_scores([UBIQUITIN])
    with pytest.raises(TypeError, match="cannot pickle 'qv.ScoreIterator' object"):
        pickle.dumps(scores, protocol)
    assert fields(next(scores)) == fields(tables.score(UBIQUITIN))  # the refusal left it whole


def test_a_bare_reduce_gives_what_rebuilds_the_object():
    """__reduce__() called directly, as copy modules and older picklers do."""
    tables = qv.Tables(DATA)
    score = tables.score(UBIQUITIN)
    for value, same in ((score, fields), (score.calQV, program_fields), (tables, lambda t: t.fingerprint)):
        make, arguments, state = value.__reduce__()[:3]
        assert make is copyreg.__newobj__ and arguments == (type(value),)
        rebuilt = make(*arguments)
        rebuilt.__setstate__(state)
        assert same(rebuilt) == same(value)
    with pytest.raises(TypeError, match="cannot pickle"):
        tables.iter_scores([]).__reduce__()


@pytest.mark.parametrize("cls, state, error", [
    (qv.Score, (3, b"", 1, None, None, True, b"", None, b""), ValueError),
    (qv.Score, (2, b"", 1, None, None, True, b""), ValueError),
    (qv.Score, (2, "1ubq.pdb", 1, None, None, True, b"", None, b""), TypeError),
    (qv.ProgramScore, (3, True, b"", 1, 1, 0.0, 0.0, 0.0, None, None), ValueError),
    (qv.ProgramScore, (1, True, b"", 1, 1, 0.0, 0.0, 0.0, None, None), ValueError),
    (qv.Tables, (1, str(DATA), "both"), TypeError),
    (qv.Tables, (2, os.fsencode(DATA), "both"), ValueError),
    (qv.Tables, (2, os.fsencode(DATA), "both", b"7f0f"), TypeError),
    (qv.Tables, (3, os.fsencode(DATA), "both", "7f0f"), ValueError),
    (qv.Tables, (1, os.fsencode(DATA), "both", "7f0f"), ValueError),
    # A field of the wrong type is a TypeError, wherever it lies.
    (qv.Tables, (2, os.fsencode(DATA), 5, "7f0f"), TypeError),
    (qv.Score, (1, b"", "1", None, None, True, b""), TypeError),
    (qv.Score, (1, b"", 1, (1, "yes", b"", 1, 1, 0.0, 0.0, 0.0, None), None, True, b""), TypeError),
])
def test_a_state_of_another_version_or_shape_is_refused(cls, state, error):
    with pytest.raises(error):
        cls.__new__(cls).__setstate__(state)


def test_pickles_made_before_confidence_load_as_they_were():
    """Layout 1 had no zconf, confidence or note: such a pickle loads with
    them empty and every other field as it was."""
    program = qv.ProgramScore.__new__(qv.ProgramScore)
    program.__setstate__((1, True, b"", 72, 574, -4431.5, -9958.5, -5427.5, 0.25))
    assert (program.ok, program.Nres, program.atoms, program.total, program.z, program.zconf) == \
        (True, 72, 574, -5427.5, 0.25, None)
    score = qv.Score.__new__(qv.Score)
    score.__setstate__((1, b"a.pdb", 1, None, (1, True, b"", 72, 574, -4431.5, -9958.5, -5427.5, 0.25), True, b""))
    assert (score.path, score.model, score.ok, score.calQVSCB4.total, score.confidence, score.confidence_note) == \
        ("a.pdb", 1, True, -5427.5, None, "")



@pytest.mark.parametrize("cls", [qv.Tables, qv.Score, qv.ProgramScore, type(qv.Tables(DATA).iter_scores([]))])
def test_an_object_made_by_new_alone_is_refused_not_read(cls):
    """Unpickling makes objects by __new__ and fills them by __setstate__; one
    left unfilled holds no C++ object, and every use of it is a TypeError."""
    empty = cls.__new__(cls)
    uses = [pickle.dumps, lambda o: qv.to_dataframe([o])] + ([repr] if "__repr__" in vars(cls) else [])
    uses += [lambda o, n=name: getattr(o, n)() if callable(getattr(o, n)) else getattr(o, n)
             for name in dir(cls) if not name.startswith("_")]
    if hasattr(cls, "__next__"):
        uses.append(next)
    for use in uses:
        with pytest.raises(TypeError):
            use(empty)

def test_tables_unpickled_many_times_load_once_from_the_same_folder(tmp_path):
    folder = copy_tables(os.fsencode(tmp_path) + b"/tables-" + NOT_UTF8)
    tables = qv.Tables(folder)
    pickled = pickle.dumps(tables)
    before = qv._tables_loads()
    copies = [pickle.loads(pickled) for _ in range(1000)]
    assert qv._tables_loads() == before + 1
    assert {os.fsencode(c.folder) for c in copies} == {folder}
    assert {c.fingerprint for c in copies} == {tables.fingerprint}
    assert fields(copies[-1].score(UBIQUITIN)) == fields(tables.score(UBIQUITIN))
    # Another program of the same folder is other tables.
    only_calqv = pickle.loads(pickle.dumps(qv.Tables(folder, program="calQV")))
    assert qv._tables_loads() == before + 2
    assert only_calqv.programs == "calQV"
    with pytest.raises(qv.Error, match="loaded for calQV"):
        only_calqv.score(UBIQUITIN, program="both")


def test_tables_found_by_search_pickle_as_the_folder_found(monkeypatch):
    monkeypatch.setenv("QV_DATA", str(DATA))
    found = qv.Tables()
    monkeypatch.setenv("QV_DATA", "/nonexistent/tables")
    again = pickle.loads(pickle.dumps(found))
    assert again.folder == found.folder and again.fingerprint == found.fingerprint


def retrain(folder):
    """Other tables in the same folder, as a retraining leaves it: data.dat now holds qv.dat's counts."""
    folder = os.fsencode(folder)
    shutil.copyfile(folder + b"/qv.dat", folder + b"/data.dat")


# Retrained tables beside the natives of the old ones give no z, and say so.
@pytest.mark.filterwarnings("ignore::qv.NativesWarning")
def test_a_folder_retrained_since_the_pickle_is_refused_and_the_cache_keeps_each_set_apart(tmp_path):
    folder = copy_tables(os.fsencode(tmp_path) + b"/tables-" + NOT_UTF8)
    old = qv.Tables(folder)
    pickled_old = pickle.dumps(old)
    old_copy = pickle.loads(pickled_old)
    retrain(folder)
    new = qv.Tables(folder)
    assert new.fingerprint != old.fingerprint
    # The process already holds the pickled tables: it serves those, not the folder's new ones.
    loads = qv._tables_loads()
    assert pickle.loads(pickled_old).fingerprint == old.fingerprint and qv._tables_loads() == loads
    # Pickles of the new tables load them, not the old copy held under the same folder name.
    new_copy = pickle.loads(pickle.dumps(new))
    assert new_copy.fingerprint == new.fingerprint
    assert fields(new_copy.score(UBIQUITIN)) == fields(new.score(UBIQUITIN))
    assert fields(old_copy.score(UBIQUITIN)) == fields(old.score(UBIQUITIN))
    assert new.score(UBIQUITIN).calQV.total != old.score(UBIQUITIN).calQV.total
    # A process that never held the old tables refuses their pickle, naming both sets.
    qv._tables_cache.clear()
    with pytest.raises(qv.Error) as refused:
        pickle.loads(pickled_old)
    message = str(refused.value)
    assert old.fingerprint in message and new.fingerprint in message and "tables-caf\\xe9" in message


@pytest.mark.filterwarnings("ignore::qv.NativesWarning")
def test_a_relative_folder_unpickled_in_another_working_directory(tmp_path, monkeypatch):
    """It is read from that directory: the same tables there are used, other tables refused."""
    for place in ("here", "same", "other"):
        copy_tables(tmp_path / place / "tables")
    retrain(tmp_path / "other" / "tables")
    monkeypatch.chdir(tmp_path / "here")
    tables = qv.Tables("tables")
    pickled = pickle.dumps(tables)
    qv._tables_cache.clear()
    monkeypatch.chdir(tmp_path / "same")
    assert pickle.loads(pickled).fingerprint == tables.fingerprint
    qv._tables_cache.clear()
    monkeypatch.chdir(tmp_path / "other")
    with pytest.raises(qv.Error, match=f"fingerprint {tables.fingerprint}.*tables.*fingerprint "
                                       f"{qv.Tables('tables').fingerprint}"):
        pickle.loads(pickled)


@pytest.mark.filterwarnings("ignore::qv.NativesWarning")
def test_a_pickle_of_an_older_module_loads_its_folder_as_it_is(tmp_path):
    """Version 1 held no fingerprint: nothing to check the folder against."""
    folder = copy_tables(tmp_path / "tables")
    retrain(folder)
    copy = qv.Tables.__new__(qv.Tables)
    copy.__setstate__((1, os.fsencode(folder), "calQV"))
    assert copy.fingerprint == qv.Tables(folder, program="calQV").fingerprint
    assert copy.folder == str(folder) and copy.programs == "calQV"


def score_in_worker(tables, path):
    return tables.score(path), qv._tables_loads()


def test_a_spawned_pool_scores_with_pickled_tables_as_the_parent_does(structures):
    tables = qv.Tables(DATA)
    with multiprocessing.get_context("spawn").Pool(2) as pool:
        results = pool.starmap(score_in_worker, [(tables, path) for path in structures])
    assert [fields(score) for score, _ in results] == [fields(tables.score(path)) for path in structures]
    # Each worker loaded the tables once, whatever number of tasks it took.
    assert {loads for _, loads in results} == {1}
