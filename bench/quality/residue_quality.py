#!/usr/bin/python3
"""How well local_z of qv profile finds the badly placed residues of a model,
and how whole-model columns built from it rank models.

Per residue (CASP12, natives present): truth is each residue's CA-only lDDT
against the native (15 A radius, thresholds 0.5/1/2/4 A, residues matched by
number). Printed for local_z and for the raw energy's running mean over the
same window: mean per-model Spearman with -lDDT (all models, and models with
TM >= 0.5), AUC for lDDT < 0.5, top-10 precision (share of the ten
highest-scored residues with lDDT < 0.5, models with TM >= 0.5) and the share
of those ten within five residues of a chain end.

A third row conditions z on burial as well (CA neighbours within 10 A, four
bins), normalised on every 8th training native, in sample.

Whole model (CASP12 and CASP15): mean per-target Spearman against TM of
columns made from the per-residue z (higher is better for every column), and
of -z for comparison; t is the natives' 95th percentile of local_z over the
window (the strain threshold of residues.tsv).

    PYTHONPATH=build/python /usr/bin/python3 bench/quality/residue_quality.py [../shared/data/decoys] [data]
"""
import csv
import gzip
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import numpy as np

import qv

from rank_statistics import auc, spearman

DECOYS = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[3] / "shared/data/decoys")
TABLES = qv.Tables(sys.argv[2] if len(sys.argv) > 2 else str(Path(__file__).resolve().parents[2] / "data"))
PROGRAM = "calQVSCB4"
WINDOW = 9


def ca_atoms(path):
    """{residue number: CA coordinates} of the first model."""
    atoms = {}
    with gzip.open(path, "rt") as lines:
        for line in lines:
            if line.startswith("ENDMDL"):
                break
            if line.startswith("ATOM") and line[12:16] == " CA " and line[16] in " A":
                atoms.setdefault(int(line[22:26]), np.array([float(line[30:38]), float(line[38:46]), float(line[46:54])]))
    return atoms


def ca_lddt(model, native):
    """Per residue number of the model: its CA lDDT against the native."""
    common = sorted(set(model) & set(native))
    m = np.array([model[r] for r in common])
    n = np.array([native[r] for r in common])
    dm = np.linalg.norm(m[:, None] - m[None], axis=2)
    dn = np.linalg.norm(n[:, None] - n[None], axis=2)
    near = (dn < 15) & ~np.eye(len(common), dtype=bool)
    diff = np.abs(dm - dn)
    kept = sum(((diff < t) & near).sum(axis=1) for t in (0.5, 1, 2, 4))
    pairs = near.sum(axis=1) * 4
    return {r: kept[i] / pairs[i] for i, r in enumerate(common) if pairs[i] > 0}


def profile(path):
    p = TABLES.profile(str(path), program=PROGRAM, window=WINDOW)
    chains = chain_runs(path, p)
    raw = np.array(p["total"])
    # the raw energy's running mean, within each chain run
    half = WINDOW // 2
    mean = np.array([raw[[k for k in range(max(0, i - half), min(len(raw), i + half + 1)) if chains[k] == chains[i]]].mean()
                     for i in range(len(raw))])
    return {"residue": np.array(p["residue"]), "chain": chains, "name": list(p["name"]), "z": np.array(p["z"]),
            "local_z": np.array(p["local_z"]), "raw": mean, "score": p["program"]}


def burial(path, residues):
    """Each profiled residue's count of CA atoms within 10 A of its own."""
    atoms = ca_atoms(path)
    numbers = sorted(atoms)
    xyz = np.array([atoms[n] for n in numbers])
    counts = ((np.linalg.norm(xyz[:, None] - xyz[None], axis=2) < 10).sum(axis=1) - 1) if len(xyz) else []
    by_number = dict(zip(numbers, counts))
    return np.array([by_number.get(int(n), -1) for n in residues])


BURIAL_EDGES = (8, 12, 16)  # CA neighbours: exposed, intermediate, buried, core


def burial_norms(train):
    """Median and scaled MAD of natives' z by residue name and burial bin:
    every 8th training entry, in sample (these are the tables' own natives)."""
    paths = sorted(train.glob("*.pdb.gz"))[::8]
    values = {}
    for path in paths:
        p = TABLES.profile(str(path), program=PROGRAM, window=WINDOW)
        if not p["program"].ok:
            continue
        bins = np.digitize(burial(path, p["residue"]), BURIAL_EDGES)
        for name, b, z in zip(p["name"], bins, p["z"]):
            values.setdefault((str(name), int(b)), []).append(z)
    norms = {}
    for key, zs in values.items():
        if len(zs) >= 50:
            m = float(np.median(zs))
            norms[key] = (m, max(0.01, 1.4826 * float(np.median(np.abs(np.array(zs) - m)))))
    return norms, len(paths)


def chain_end(chains, i, reach=5):
    first = i
    while first > 0 and chains[first - 1] == chains[i]:
        first -= 1
    last = i
    while last + 1 < len(chains) and chains[last + 1] == chains[i]:
        last += 1
    return i - first < reach or last - i < reach


def per_residue_figures(norms=None):
    rows = list(csv.DictReader(open(DECOYS / "casp12/labels.tsv"), delimiter="\t"))
    natives = {r["target"]: ca_atoms(DECOYS / "casp12" / (r["model"] + ".gz")) for r in rows if r["native"] == "1"}
    models = [r for r in rows if r["native"] == "0"]
    with ThreadPoolExecutor(2) as pool:
        profiles = list(pool.map(lambda r: profile(DECOYS / "casp12" / (r["model"] + ".gz")), models))
    columns = ("local_z", "raw") + (("local_z by burial",) if norms else ())
    figures = {c: {"rho": [], "rho_good": [], "scores": [], "bad": [], "top": [], "ends": []} for c in columns}
    for r, p in zip(models, profiles):
        if norms:
            path = DECOYS / "casp12" / (r["model"] + ".gz")
            bins = np.digitize(burial(path, p["residue"]), BURIAL_EDGES)
            zb = np.array([(z - norms[(str(n), int(b))][0]) / norms[(str(n), int(b))][1] if (str(n), int(b)) in norms
                           else np.nan for n, b, z in zip(p["name"], bins, p["z"])])
            zb = np.where(np.isnan(zb), 0.0, zb)
            half = WINDOW // 2
            ch = p["chain"]  # runs of a chain
            p["local_z by burial"] = np.array([zb[[k for k in range(max(0, i - half), min(len(zb), i + half + 1))
                                                   if ch[k] == ch[i]]].mean() for i in range(len(zb))])
        truth = ca_lddt(ca_atoms(DECOYS / "casp12" / (r["model"] + ".gz")), natives[r["target"]])
        keep = [i for i, n in enumerate(p["residue"]) if int(n) in truth]
        if len(keep) < 20 or np.isnan(p["local_z"]).any():
            continue
        lddt = np.array([truth[int(p["residue"][i])] for i in keep])
        good = float(r["tm_score"]) >= 0.5
        for c in figures:
            s = p[c][keep]
            f = figures[c]
            f["rho"].append(spearman(s, -lddt))
            if good:
                f["rho_good"].append(spearman(s, -lddt))
                top = np.argsort(-s, kind="stable")[:10]
                f["top"].append(float((lddt[top] < 0.5).mean()))
                f["ends"].append(float(np.mean([chain_end(p["chain"], keep[i]) for i in top])))
            f["scores"].append(s - np.median(s) if c == "raw" else s)
            f["bad"].append(lddt < 0.5)
    print("Per residue, CASP12 (%s, window %d)" % (PROGRAM, WINDOW))
    print("| score | Spearman with -lDDT, all / TM >= 0.5 | AUC lDDT < 0.5 | top-10 precision | chain ends in top 10 |")
    print("|---|---|---|---|---|")
    for c, f in figures.items():
        scores, bad = np.concatenate(f["scores"]), np.concatenate(f["bad"]).astype(bool)
        print("| %s | %.2f / %.2f | %.2f | %.2f | %.2f |" % (
            c, np.nanmean(f["rho"]), np.nanmean(f["rho_good"]),
            auc(scores[~bad], scores[bad]), np.mean(f["top"]), np.mean(f["ends"])))
    print("(%d models, %d with TM >= 0.5; raw energy centred on each model's median for the pooled AUC)\n" %
          (len(figures["raw"]["rho"]), len(figures["raw"]["top"])))


def whole_model_columns(p, threshold):
    z, local = p["z"], p["local_z"]
    columns = {
        "-z": -p["score"].z,
        "-mean z": -np.mean(z),
        "-mean local_z": -np.mean(local),
        "-fraction local_z > t": -np.mean(local > threshold),
        "-median z": -np.median(z),
    }
    columns["-95th percentile local_z"] = -np.percentile(local, 95)
    columns["-z - fraction local_z > t"] = -p["score"].z - np.mean(local > threshold)
    columns["-z - mean z"] = -p["score"].z - np.mean(z)
    columns["-z - median z"] = -p["score"].z - np.median(z)
    columns["-z - 2 median z"] = -p["score"].z - 2 * np.median(z)
    return columns


def whole_model_figures(threshold):
    sets = {}
    rows = [r for r in csv.DictReader(open(DECOYS / "casp12/labels.tsv"), delimiter="\t") if r["native"] == "0"]
    sets["CASP12"] = [(r["target"], float(r["tm_score"]), DECOYS / "casp12" / (r["model"] + ".gz")) for r in rows]
    rows = list(csv.DictReader(open(DECOYS / "casp15/labels.tsv"), delimiter="\t"))
    sets["CASP15"] = [(r["target"], float(r["tm_score"]), DECOYS / "casp15" / r["model"]) for r in rows]
    print("Whole model (%s): mean per-target Spearman against TM (threshold t = %.2f)" % (PROGRAM, threshold))
    results = {}
    for name, models in sets.items():
        with ThreadPoolExecutor(2) as pool:
            profiles = list(pool.map(lambda m: profile(m[2]), models))
        by_target = {}
        for (target, tm, _), p in zip(models, profiles):
            if not p["score"].ok or p["score"].z is None or np.isnan(p["local_z"]).any():
                continue
            by_target.setdefault(target, []).append((tm, whole_model_columns(p, threshold)))
        for column in next(iter(by_target.values()))[0][1]:
            rhos = [spearman([c[column] for _, c in ms], [tm for tm, _ in ms]) for ms in by_target.values() if len(ms) > 2]
            results.setdefault(column, {})[name] = np.nanmean(rhos)
    print("| column | CASP15 | CASP12 |")
    print("|---|---|---|")
    for column, r in results.items():
        print("| %s | %.2f | %.2f |" % (column, r["CASP15"], r["CASP12"]))


if __name__ == "__main__":
    norms, natives = burial_norms(DECOYS.parent / "train")
    print("(burial norms from %d training natives, in sample)" % natives)
    per_residue_figures(norms)
    # t: the natives' 95th percentile of local_z over the window (residues.tsv).
    whole_model_figures(threshold=TABLES.strained_local_z(PROGRAM, WINDOW))
    PROGRAM = "calQV"
    print()
    whole_model_figures(threshold=TABLES.strained_local_z(PROGRAM, WINDOW))
