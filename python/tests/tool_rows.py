"""The rows `qv score` writes, read as a TSV reader reads them, and the way a dict's values compare with
its fields (numbers to the digits it prints)."""
import csv
import io
import subprocess

from places import BIN, DATA


def qv_score_output(paths, program="both"):
    run = subprocess.run([str(BIN / "qv"), "score", "--data", str(DATA), "--program", program, "--threads", "1"]
                         + [str(p) for p in paths], capture_output=True, text=True)
    return "".join(line for line in run.stdout.splitlines(True) if not line.startswith("#"))


def tsv_rows(text):
    """The header and the rows of a TSV text."""
    reader = csv.reader(io.StringIO(text), delimiter="\t", quoting=csv.QUOTE_NONE)
    header = next(reader)
    return header, list(reader)


def qv_score_rows(paths, program="both"):
    """The header and rows `qv score` writes."""
    return tsv_rows(qv_score_output(paths, program))


def printed(column, value):
    """A value of the dict as the number or text the tool's field holds."""
    if value is None:
        return ""
    if isinstance(value, float):
        return round(value, 3 if column.endswith("_z") else 6)
    if isinstance(value, int):
        assert not isinstance(value, bool), column
    return value


def field(column, text):
    if text == "" or column in ("path", "status", "error"):
        return text
    return float(text) if any(column.endswith(k) for k in ("distance", "orientation", "total", "_z")) \
        else int(text)


def varied_structures(folder, count):
    """`count` files of ubiquitin cut after ever more residues (each scores differently), a lone water
    (which calQVSCB4 cannot score) and a missing file: rows of every kind, in that order."""
    from places import UBIQUITIN

    atoms = [line for line in UBIQUITIN.read_text().splitlines(True) if line.startswith("ATOM")]
    residues = sorted({int(line[22:26]) for line in atoms})
    paths = []
    for k in range(count):
        last = residues[min(len(residues) - 1, 10 + k * (len(residues) - 11) // max(1, count - 1))]
        paths.append(folder / f"ubiquitin_{k}.pdb")
        paths[-1].write_text("".join(line for line in atoms if int(line[22:26]) <= last) + "END\n")
    paths.append(folder / "water.pdb")
    paths[-1].write_text("HETATM    1  O   HOH A   1       0.000   0.000   0.000  1.00  0.00\n")
    paths.append(folder / "missing.pdb")
    return paths
