"""A model's per-residue confidence read from its B-factor column, plain
parsing of PDB files (gzip or not), first model only, hydrogens left out.

Per residue two readings are kept: the CA's B-factor and the mean over the
residue's heavy atoms (they differ where a predictor writes a value per atom).

The scale rule: B-factors that are all equal (a constant, zeros included),
or any outside [0, 100], are no confidence; when the largest is at most 1 the
file is on the 0-1 scale and the values are multiplied by 100; otherwise it is
on 0-100. A model on 0-100 whose largest pLDDT is at most 1 would have no
residue above 1, which no predictor writes for a model worth scoring. Atoms
whose record ends before the B-factor (a cut file) are left out; a residue
with none left has no confidence.
"""
import gzip
import numpy as np

ONE_LETTER = {
    "ALA": "A", "ARG": "R", "ASN": "N", "ASP": "D", "CYS": "C", "GLN": "Q", "GLU": "E", "GLY": "G",
    "HIS": "H", "ILE": "I", "LEU": "L", "LYS": "K", "MET": "M", "PHE": "F", "PRO": "P", "SER": "S",
    "THR": "T", "TRP": "W", "TYR": "Y", "VAL": "V", "MSE": "M",
}


def read_residues(path):
    """Residues of the first model in file order: dicts with key (chain,
    number, icode), name, ca_b, mean_b, ca (coordinates or None)."""
    opener = gzip.open if str(path).endswith(".gz") else open
    residues, by_key = [], {}
    with opener(path, "rt") as lines:
        for line in lines:
            if line.startswith("ENDMDL"):
                break
            if not line.startswith(("ATOM", "HETATM")):
                continue
            element = line[76:78].strip() or line[12:14].strip()
            if element in ("H", "D"):
                continue
            altloc = line[16]
            if altloc not in " A":
                continue
            key = (line[21], int(line[22:26]), line[26].strip())
            res = by_key.get(key)
            if res is None:
                res = {"key": key, "name": line[17:20].strip(), "b": [], "ca_b": None, "ca": None}
                by_key[key] = res
                residues.append(res)
            field = line[60:66].strip()
            b = float(field) if field else None  # short records: no B-factor, never a confidence
            if b is not None:
                res["b"].append(b)
            if line[12:16] == " CA ":
                res["ca_b"] = b
                res["ca"] = np.array([float(line[30:38]), float(line[38:46]), float(line[46:54])])
    for res in residues:
        res["mean_b"] = sum(res["b"]) / len(res["b"]) if res["b"] else None
    return residues


def scale_of(residues):
    """'0-100', '0-1', or None (with the reason) for the file's B-factors."""
    values = [b for r in residues for b in r["b"]]
    if not values:
        return None, "no B-factors"
    lo, hi = min(values), max(values)
    if lo == hi:
        return None, "all B-factors equal (%g)" % lo
    if lo < 0 or hi > 100:
        return None, "B-factors outside 0-100"
    return ("0-1" if hi <= 1 else "0-100"), ""


def confidence(residues, reading="ca"):
    """Per-residue pLDDT on 0-100 (None for a residue without a CA when
    reading CA), or None when the file carries no confidence."""
    scale, _ = scale_of(residues)
    if scale is None:
        return None
    factor = 100.0 if scale == "0-1" else 1.0
    field = "ca_b" if reading == "ca" else "mean_b"
    return [None if r[field] is None else r[field] * factor for r in residues]


def mean_confidence(residues, reading="ca"):
    values = confidence(residues, reading)
    if values is None:
        return None
    values = [v for v in values if v is not None]
    return sum(values) / len(values) if values else None


def sequence(residues):
    return "".join(ONE_LETTER.get(r["name"], "X") for r in residues if r["ca"] is not None)
