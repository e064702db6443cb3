"""Uses of the qv package that a strict type checker accepts from its stubs alone."""
import pickle
import sys
import warnings
from importlib.metadata import version
from pathlib import Path

import qv


def totals(score: qv.Score) -> dict[str, float]:
    programs = {"calQV": score.calQV, "calQVSCB4": score.calQVSCB4}
    return {name: program.total for name, program in programs.items() if program is not None and program.ok}


def main(structure: Path) -> int:
    assert version("qv") == qv.__version__
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", qv.NativesWarning)
        tables = qv.Tables()
    print(tables.folder, tables.fingerprint[:12], tables.natives_note or "natives: every program")
    first: qv.Score = tables.score(structure)
    models: list[qv.Score] = tables.score(structure, all_models=True)
    text: qv.Score = tables.score_text(structure.read_bytes(), "calQVSCB4")
    many = tables.score_many([structure, str(structure)], threads=2)
    streamed: list[qv.Score] = [score for score in tables.iter_scores(iter([structure]), program="calQV")]
    assert list(tables.iter_scores(structure)) == [first]
    assert len({first, tables.score(structure)}) == 1
    loaded: str = tables.programs
    row = first.to_dict("both")
    profile = tables.profile(structure, program="calQV")
    again: qv.Tables = pickle.loads(pickle.dumps(tables))
    z: float | None = text.calQVSCB4.z if text.calQVSCB4 is not None else None
    print(totals(first), len(models), len(many), len(streamed), loaded, row["path"], len(profile["total"]), again.folder, z)
    try:
        qv.Tables(structure.parent / "no such folder")
    except qv.Error as error:
        print(f"refused: {error}")
    return 0 if first.ok else 1


if __name__ == "__main__":
    sys.exit(main(Path(sys.argv[1])))
