"""The QV statistical potentials of protein structures: calQV and calQVSCB4, in process."""

import os
from collections.abc import Iterable, Iterator
from typing import Any, Final, Literal, overload

__version__: str
# The defaults of max_size (1 GiB) and window (residues).
DEFAULT_MAX_SIZE: Final[int]
DEFAULT_WINDOW: Final[int]

# A structure file's path, as open() takes it.
_Path = str | bytes | os.PathLike[str] | os.PathLike[bytes]
# A gemmi.Structure; gemmi ships no type information.
_GemmiStructure = Any
# The contents of a structure file: text, or any C-contiguous buffer of bytes.
_Contents = str | bytes | bytearray | memoryview
_Program = Literal["both", "calQV", "calQVSCB4"]
# Where a model's pLDDT is read from: its B-factors, only when asked.
_Confidence = Literal["b-factor"]

class Error(RuntimeError): ...
class NativesWarning(UserWarning): ...

class ProgramScore:
    """What one program makes of a structure."""

    @property
    def ok(self) -> bool: ...
    @property
    def error(self) -> str: ...
    @property
    def Nres(self) -> int: ...
    @property
    def atoms(self) -> int: ...
    @property
    def distance(self) -> float: ...
    @property
    def orientation(self) -> float: ...
    @property
    def total(self) -> float: ...
    @property
    def z(self) -> float | None: ...
    @property
    def zconf(self) -> float | None:
        """z - (mean confidence - 70) / 20; z without confidence; None unless confidence was asked for."""
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

class Score:
    """One model of one structure: a row of `qv score`."""

    @property
    def path(self) -> str: ...
    @property
    def model(self) -> int: ...
    @property
    def calQV(self) -> ProgramScore | None: ...
    @property
    def calQVSCB4(self) -> ProgramScore | None: ...
    @property
    def ok(self) -> bool: ...
    @property
    def error(self) -> str: ...
    @property
    def confidence(self) -> float | None:
        """The model's mean pLDDT (0-100) with confidence='b-factor'; None without (confidence_note: why)."""
    @property
    def confidence_note(self) -> str: ...
    def to_dict(
        self, program: _Program | None = None, as_bytes: bool = False
    ) -> dict[str, str | bytes | int | float | None]: ...
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

class Tables:
    """A count-table set, loaded once; safe to share between threads."""

    def __init__(self, folder: _Path | None = None, program: _Program = "both") -> None: ...
    @property
    def folder(self) -> str: ...
    @property
    def fingerprint(self) -> str: ...
    @property
    def natives_note(self) -> str: ...
    @property
    def residue_norms_note(self) -> str: ...
    @property
    def programs(self) -> _Program: ...
    def strained_local_z(
        self, program: Literal["calQV", "calQVSCB4"] | None = None, window: int = ...
    ) -> float | None:
        """The natives' 95th percentile of local_z over `window` residues (an even window taken as one
        more): above it, a residue is strained."""
    @overload
    def score(
        self,
        structure: _Path | _GemmiStructure,
        program: _Program | None = None,
        all_models: Literal[False] = False,
        max_size: int = ..., confidence: _Confidence | None = None,
    ) -> Score: ...
    @overload
    def score(
        self, structure: _Path | _GemmiStructure, program: _Program | None, all_models: Literal[True], max_size: int = ..., confidence: _Confidence | None = None
    ) -> list[Score]: ...
    @overload
    def score(
        self,
        structure: _Path | _GemmiStructure,
        program: _Program | None = None,
        *,
        all_models: Literal[True],
        max_size: int = ..., confidence: _Confidence | None = None,
    ) -> list[Score]: ...
    @overload
    def score(
        self, structure: _Path | _GemmiStructure, program: _Program | None = None, all_models: bool = False, max_size: int = ..., confidence: _Confidence | None = None
    ) -> Score | list[Score]: ...
    @overload
    def score_text(
        self, text: _Contents, program: _Program | None = None, all_models: Literal[False] = False, max_size: int = ..., confidence: _Confidence | None = None
    ) -> Score: ...
    @overload
    def score_text(self, text: _Contents, program: _Program | None, all_models: Literal[True], max_size: int = ..., confidence: _Confidence | None = None) -> list[Score]: ...
    @overload
    def score_text(
        self, text: _Contents, program: _Program | None = None, *, all_models: Literal[True], max_size: int = ..., confidence: _Confidence | None = None
    ) -> list[Score]: ...
    @overload
    def score_text(
        self, text: _Contents, program: _Program | None = None, all_models: bool = False, max_size: int = ..., confidence: _Confidence | None = None
    ) -> Score | list[Score]: ...
    def score_many(
        self,
        paths: _Path | Iterable[_Path],
        threads: int = 0,
        program: _Program | None = None,
        all_models: bool = False,
        max_size: int = ..., confidence: _Confidence | None = None,
    ) -> list[Score]: ...
    def iter_scores(
        self,
        paths: _Path | Iterable[_Path],
        threads: int = 0,
        program: _Program | None = None,
        all_models: bool = False,
        max_size: int = ..., confidence: _Confidence | None = None,
    ) -> ScoreIterator: ...
    def profile(
        self,
        structure: _Path | _GemmiStructure,
        program: Literal["calQV", "calQVSCB4"] | None = None,
        model: int = 1,
        window: int = ...,
        confidence: _Confidence | None = None,
    ) -> dict[str, Any]:
        """Energy per residue: numpy arrays (chain, residue, icode, name, distance, orientation, total,
        z, local_z: the mean z over `window` residues centred on each, an even window taken as one
        more; z and local_z NaN without residues.tsv of the tables) and the program's ProgramScore
        under 'program'. With confidence='b-factor', also confidence (the CA's B-factor, 0-100, NaN
        where none) and 'confidence_note' (why the B-factors are no confidence; empty when they are)."""
    def profile_many(
        self,
        paths: _Path | Iterable[_Path],
        program: Literal["calQV", "calQVSCB4"] | None = None,
        model: int = 1,
        window: int = ...,
        threads: int = 0,
        confidence: _Confidence | None = None,
    ) -> dict[str, Any]:
        """Tables.profile of every file (a folder gives its structure files) as one long table:
        numpy arrays path and model, then Tables.profile's columns, each structure's rows as its own
        profile gives them; 'paths' the files profiled and 'programs' their ProgramScores, in order.
        With confidence='b-factor', the confidence column and 'confidence_notes', one a file."""

class ScoreIterator(Iterator[Score]):
    """Scores of Tables.iter_scores, in input order."""

    def __iter__(self) -> ScoreIterator: ...
    def __next__(self) -> Score: ...
    @property
    def in_flight(self) -> int: ...
    def __repr__(self) -> str: ...

# pandas ships no type information: the frame is Any to a type checker.
def to_dataframe(scores: Iterable[Score] | dict[str, Any], program: _Program | None = None) -> Any:
    """A pandas.DataFrame of the scores, a row each as Score.to_dict(program) gives it, each column of
    one dtype whatever the rows (string, Int64, float64); of a profile (Tables.profile's dict, no
    program), a row per residue with the columns of `qv profile`, after path and model for one of
    Tables.profile_many. Needs pandas (python3-pandas),
    imported only by this call."""

def _tables_loads() -> int: ...

_tables_cache: dict[tuple[bytes, str, str | None], Tables]
