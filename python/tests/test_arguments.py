"""What the module takes: paths as Python's own file functions take them,
and given back so that they open the same file; structure contents as str or
any buffer of bytes; a refusal for anything else."""
import array
import gzip
import os
import shutil
from pathlib import Path

import numpy
import pytest

import qv
from places import DATA, UBIQUITIN

# A name that is not UTF-8: str holds it with surrogates, as os.fsdecode does.
NOT_UTF8 = b"caf\xe9"


@pytest.fixture(scope="module")
def tables():
    return qv.Tables(DATA)


def totals(score):
    return score.calQV.total, score.calQVSCB4.total


PATH_KINDS = {
    "str": os.fsdecode,
    "bytes": os.fsencode,
    "pathlib.Path": lambda name: Path(os.fsdecode(name)),
}
NAMES = {"UTF-8": "ubiquitin", "not UTF-8": NOT_UTF8}


@pytest.mark.parametrize("kind", PATH_KINDS)
@pytest.mark.parametrize("name", NAMES)
def test_paths_of_every_kind_are_read_and_given_back_to_open_the_same_file(tables, tmp_path, kind, name):
    folder = os.fsencode(tmp_path)
    stem = os.fsencode(NAMES[name])
    shutil.copy(UBIQUITIN, folder + b"/" + stem + b".pdb")
    os.symlink(DATA, folder + b"/" + stem + b"-tables")
    path = PATH_KINDS[kind](folder + b"/" + stem + b".pdb")
    reference = tables.score(UBIQUITIN)

    score = tables.score(path)
    assert score.ok and totals(score) == totals(reference)
    assert Path(score.path).read_bytes() == UBIQUITIN.read_bytes()
    assert os.fsencode(score.path) == os.fsencode(path)
    [many] = tables.score_many([path])
    assert many.path == score.path and totals(many) == totals(reference)
    assert tables.profile(path)["program"].total == reference.calQVSCB4.total
    assert " model 1 ok calQV " in repr(score)

    gone = tables.score(PATH_KINDS[kind](folder + b"/" + stem + b"-gone.pdb"))
    assert not gone.ok and os.fsencode(gone.path) == folder + b"/" + stem + b"-gone.pdb"
    # Bytes that are not UTF-8 read as \xNN in messages.
    shown = os.fsencode(tmp_path).decode("utf-8", "backslashreplace") + "/" + \
        stem.decode("utf-8", "backslashreplace") + "-gone.pdb"
    assert gone.error == "Unable to open input file: " + shown
    assert repr(gone) == "<Score " + shown + " model 0 failed: " + gone.error + ">"

    loaded = qv.Tables(PATH_KINDS[kind](folder + b"/" + stem + b"-tables"))
    assert (Path(loaded.folder) / "data.dat").is_file()
    assert totals(loaded.score(path)) == totals(reference)


ENTRY_POINTS = {
    "score": lambda tables, path: tables.score(path),
    "score_many": lambda tables, path: tables.score_many([UBIQUITIN, path]),
    "profile": lambda tables, path: tables.profile(path),
    "Tables": lambda tables, path: qv.Tables(path),
}


@pytest.mark.parametrize("call", ENTRY_POINTS)
@pytest.mark.parametrize("kind", PATH_KINDS)
def test_a_path_with_a_nul_is_refused_as_python_refuses_it(tables, call, kind):
    with pytest.raises(ValueError, match="embedded null byte"):
        ENTRY_POINTS[call](tables, PATH_KINDS[kind](os.fsencode(UBIQUITIN) + b"\0.gz"))


@pytest.mark.parametrize("folder", ["", b""])
def test_an_empty_folder_name_is_refused_as_such(folder):
    with pytest.raises(ValueError, match="folder of the tables is empty"):
        qv.Tables(folder)


CONTENTS = {
    "str": lambda data: data.decode(),
    "bytes": bytes,
    "bytearray": bytearray,
    "memoryview": memoryview,
    "memoryview of a bytearray slice": lambda data: memoryview(bytearray(b"##" + data))[2:],
    "numpy array of bytes": lambda data: numpy.frombuffer(data, dtype=numpy.uint8),
    "gzip in a bytearray": lambda data: bytearray(gzip.compress(data)),
    # Text decoded from bytes with surrogateescape gives back those bytes.
    "str with escaped bytes": lambda data: (b"REMARK   1 " + NOT_UTF8 + b"\n" + data).decode(
        "utf-8", "surrogateescape"),
}


@pytest.mark.parametrize("kind", CONTENTS)
def test_contents_as_str_or_any_buffer_of_bytes_score_as_the_file(tables, kind):
    score = tables.score_text(CONTENTS[kind](UBIQUITIN.read_bytes()))
    assert score.ok, score.error
    assert totals(score) == totals(tables.score(UBIQUITIN))
    assert score.path == "" and score.model == 1


@pytest.mark.parametrize("text", [
    None, 5, [b"ATOM"], array.array("i", [1, 2]), memoryview(b"ATOM  ATOM")[::2]
], ids=["None", "int", "list", "buffer of ints", "strided memoryview"])
def test_contents_of_any_other_type_are_a_type_error(tables, text):
    with pytest.raises(TypeError, match="str or a C-contiguous buffer of bytes"):
        tables.score_text(text)


def test_a_lone_surrogate_no_bytes_decode_to_is_pythons_encoding_error(tables):
    with pytest.raises(UnicodeEncodeError):
        tables.score_text("REMARK \ud800\n" + UBIQUITIN.read_text())


def test_names_read_from_a_structure_that_are_not_utf8_read_as_escapes(tables, tmp_path):
    atoms = [l for l in UBIQUITIN.read_bytes().splitlines(True) if l.startswith(b"ATOM")]
    path = tmp_path / "chain.pdb"
    path.write_bytes(b"".join(l[:21] + NOT_UTF8[-1:] + l[22:] for l in atoms))
    profile = tables.profile(path)
    assert set(profile["chain"].tolist()) == {"\\xe9"}
    assert profile["program"].total == tables.score(path).calQVSCB4.total
