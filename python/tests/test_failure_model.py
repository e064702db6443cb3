"""One failure model: the programs the tables were loaded for are the
default of every call; a structure that cannot be read or scored is a failed
result in score, score_many and profile alike; a request the tables cannot
answer raises qv.Error. And a person reading a result sees what matters."""
import re

import pytest

import qv
from places import DATA, UBIQUITIN


@pytest.fixture(scope="module")
def tables():
    return qv.Tables(DATA)


@pytest.mark.parametrize("program", ["calQV", "calQVSCB4"])
def test_tables_of_one_program_score_it_by_default(program):
    one = qv.Tables(DATA, program=program)
    assert one.programs == program
    other = "calQVSCB4" if program == "calQV" else "calQV"
    for score in (one.score(UBIQUITIN), one.score_text(UBIQUITIN.read_bytes()), *one.score_many([UBIQUITIN])):
        assert score.ok
        assert getattr(score, program) is not None and getattr(score, other) is None
    assert one.profile(UBIQUITIN)["program"].total == getattr(one.score(UBIQUITIN), program).total
    # Asking for a program that was not loaded is a request error.
    with pytest.raises(qv.Error, match="loaded for " + program):
        one.score(UBIQUITIN, program=other)


@pytest.mark.parametrize("structure, message", [
    ("/nonexistent/model.pdb", "Unable to open input file: /nonexistent/model.pdb"),
    ("/etc/passwd", "No atoms read"),
    ("/dev/null", "Not a regular file: /dev/null"),
])
def test_a_structure_that_cannot_be_scored_is_a_failed_result_everywhere(tables, structure, message):
    score = tables.score(structure)
    [many] = tables.score_many([structure])
    profile = tables.profile(structure)
    assert not score.ok and not many.ok and not profile["program"].ok
    for error in (score.error, many.error, profile["program"].error):
        assert message in error
    assert all(len(profile[column]) == 0 for column in ("chain", "residue", "total"))


@pytest.mark.parametrize("arguments, message", [
    ({"program": "both"}, "one program"),
    ({"model": 0}, "from 1"),
    ({"model": 5}, "1 model"),
])
def test_a_profile_the_tables_cannot_give_raises(tables, arguments, message):
    with pytest.raises(qv.Error, match=message):
        tables.profile(UBIQUITIN, **arguments)


def test_reprs_show_what_a_person_looks_for(tables):
    score = tables.score(UBIQUITIN)
    shown = repr(score)
    for name in ("calQV", "calQVSCB4"):
        result = getattr(score, name)
        found = re.search(name + r" (-?\d+\.\d\d) z (-?\d+\.\d\d)", shown)
        assert found, shown
        assert float(found.group(1)) == round(result.total, 2)
        assert float(found.group(2)) == round(result.z, 2)
    program = repr(score.calQVSCB4)
    assert "Nres=%d" % score.calQVSCB4.Nres in program and "z=%.3f" % score.calQVSCB4.z in program
    table = repr(tables)
    assert tables.folder in table and tables.fingerprint[:12] in table and "both programs" in table


def test_every_public_attribute_says_what_it_is():
    for cls in (qv.Tables, qv.Score, qv.ProgramScore):
        for name, member in vars(cls).items():
            if name.startswith("_"):
                continue
            assert (member.__doc__ or "").strip(), cls.__name__ + "." + name
