#!/usr/bin/python3
"""Per residue on afpools: does the predictor's confidence (pLDDT, CA
B-factor) together with our local_z find the wrongly placed residues better
than the confidence alone?

Truth: the CA lDDT of each model residue against the nearer experimental state
(the state with the larger TM-score in labels.tsv), residues matched by a
global sequence alignment; plain CA lDDT over residue pairs present in both,
inclusion radius 15 A in the state, thresholds 0.5/1/2/4 A. Wrong means
lDDT < 0.5. local_z is calQVSCB4's, window 9, from build/qv profile; strained
means local_z above the natives' threshold of data/residues.tsv.

Prints per pool and over the three pools:
  - wrong rates (wrong/count) of confident (pLDDT >= 70) strained, confident
    unstrained, and unconfident residues;
  - AUC for wrong of -pLDDT, of local_z, and of local_z - (pLDDT - 70) / W
    for each W tried (the whole-model blend's form, no fit per target);
  - the mean over models of the per-model AUCs, the same columns (models
    without a wrong residue, or with only wrong ones, left out);
  - the AUC of local_z among the confident residues alone.

    /usr/bin/python3 bench/quality/confidence_residues.py [--decoys ../shared/data/decoys]
        [--qv build/qv] [--data data] [-j 6] [--every N]   (N > 1: every Nth KaiB model)
"""
import argparse
import csv
import io
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent))
import bfactor_confidence as bc  # noqa: E402
from rank_statistics import auc, nanmean  # noqa: E402


def auc_of(score, positive):
    """The chance that a positive scores above a negative, ties half."""
    score, positive = np.asarray(score, float), np.asarray(positive, bool)
    return auc(score[~positive].tolist(), score[positive].tolist())

ROOT = Path(__file__).resolve().parents[2]
WINDOW = 9
CONFIDENT = 70
WEIGHTS = (10, 20)  # every weight tried; 20 is the whole-model column's


def align(a, b):
    """Global alignment of two sequences (match 2, mismatch -1, gap -2):
    the index pairs (i, j) of aligned letters, substitutions included."""
    n, m = len(a), len(b)
    score = np.zeros((n + 1, m + 1))
    score[:, 0] = -2 * np.arange(n + 1)
    score[0, :] = -2 * np.arange(m + 1)
    for i in range(1, n + 1):
        match = score[i - 1, :-1] + np.where(np.frombuffer(b.encode(), "u1") == ord(a[i - 1]), 2, -1)
        row = np.maximum(match, score[i - 1, 1:] - 2)
        # gaps along the row: a running maximum of row[j] + 2j, then - 2j
        best = np.empty(m + 1)
        best[0] = score[i, 0]
        for j in range(1, m + 1):
            best[j] = max(row[j - 1], best[j - 1] - 2)
        score[i] = best
    pairs, i, j = [], n, m
    while i > 0 and j > 0:
        s = score[i, j]
        if s == score[i - 1, j - 1] + (2 if a[i - 1] == b[j - 1] else -1):
            pairs.append((i - 1, j - 1))
            i, j = i - 1, j - 1
        elif s == score[i - 1, j] - 2:
            i -= 1
        else:
            j -= 1
    return pairs[::-1]


def ca_lddt(model_xyz, state_xyz):
    """Per matched residue, its CA lDDT (nan when no pair lies within 15 A in the state)."""
    dm = np.linalg.norm(model_xyz[:, None] - model_xyz[None], axis=2)
    ds = np.linalg.norm(state_xyz[:, None] - state_xyz[None], axis=2)
    near = (ds < 15) & ~np.eye(len(ds), dtype=bool)
    diff = np.abs(dm - ds)
    kept = sum(((diff < t) & near).sum(axis=1) for t in (0.5, 1, 2, 4))
    pairs = near.sum(axis=1) * 4
    with np.errstate(invalid="ignore", divide="ignore"):
        return np.where(pairs > 0, kept / pairs, np.nan)


def strained_threshold(data):
    for line in open(Path(data) / "residues.tsv"):
        f = line.split()
        if line.startswith("# strained") and f[2] == "calQVSCB4" and f[4] == str(WINDOW):
            return float(f[6])
    raise SystemExit("no strained line for calQVSCB4 window %d in residues.tsv" % WINDOW)


def profile(path, args):
    run = subprocess.run([args.qv, "profile", "-q", "--data", args.data, "--program", "calQVSCB4",
                          "--window", str(WINDOW), str(path)], capture_output=True, text=True)
    if run.returncode != 0:
        return None
    return {(r["chain"], int(r["residue"]), r["icode"]): float(r["local_z"]) if r["local_z"] else np.nan
            for r in csv.DictReader(io.StringIO(run.stdout), delimiter="\t")}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--decoys", default=str(ROOT.parent / "shared/data/decoys"))
    parser.add_argument("--qv", default=str(ROOT / "build/qv"))
    parser.add_argument("--data", default=str(ROOT / "data"))
    parser.add_argument("-j", type=int, default=6)
    parser.add_argument("--every", type=int, default=1, help="profile only every Nth KaiB model")
    args = parser.parse_args()
    pools = Path(args.decoys) / "afpools"
    threshold = strained_threshold(args.data)
    print("# strained: local_z > %.3f (calQVSCB4, window %d); confident: pLDDT >= %d; wrong: CA lDDT < 0.5"
          % (threshold, WINDOW, CONFIDENT))

    labels = list(csv.DictReader(open(pools / "labels.tsv"), delimiter="\t"))
    kaib = [r for r in labels if r["target"] == "KaiB"][::args.every]
    labels = [r for r in labels if r["target"] != "KaiB"] + kaib
    with ThreadPoolExecutor(args.j) as workers:
        profiles = list(workers.map(lambda r: profile(pools / r["model"], args), labels))

    states, alignments = {}, {}
    per_target = {}
    failed = 0
    for row, local in zip(labels, profiles):
        if local is None:
            failed += 1
            continue
        target = row["target"]
        a, b = float(row["tm_state_a"]), float(row["tm_state_b"] or "nan")
        state = "b" if b == b and b > a else "a"
        key = (target, state)
        if key not in states:
            res = [r for r in bc.read_residues(pools / target / ("reference_state_%s.pdb.gz" % state))
                   if r["ca"] is not None]
            states[key] = (bc.sequence(res), np.array([r["ca"] for r in res]))
        residues = [r for r in bc.read_residues(pools / row["model"]) if r["ca"] is not None]
        seq = bc.sequence(residues)
        if (seq, key) not in alignments:
            alignments[(seq, key)] = align(seq, states[key][0])
            print("# alignment %s state %s: model %d residues, state %d, %d aligned pairs, %d identical" % (
                target, state, len(seq), len(states[key][0]), len(alignments[(seq, key)]),
                sum(seq[i] == states[key][0][j] for i, j in alignments[(seq, key)])))
        pairs = alignments[(seq, key)]
        plddt = bc.confidence(residues, "ca")
        mi = [i for i, _ in pairs]
        lddt = ca_lddt(np.array([residues[i]["ca"] for i in mi]), states[key][1][[j for _, j in pairs]])
        lz = np.array([local.get(residues[i]["key"], np.nan) for i in mi])
        conf = np.array([plddt[i] for i in mi], float)
        keep = ~np.isnan(lddt) & ~np.isnan(lz) & ~np.isnan(conf)
        per_target.setdefault(target, []).append((conf[keep], lz[keep], lddt[keep]))
    if failed:
        print("# %d models failed to profile, left out" % failed)

    names = ["-pLDDT", "local_z"] + ["local_z-(pLDDT-70)/%d" % w for w in WEIGHTS]

    def columns(conf, lz):
        return [-conf, lz] + [lz - (conf - CONFIDENT) / w for w in WEIGHTS]

    print("pool\tmodels\tresidues\twrong\tconfident_strained\tconfident_unstrained\tunconfident\t"
          + "\t".join("AUC " + n for n in names) + "\t" + "\t".join("model-mean AUC " + n for n in names) + "\tAUC local_z among confident")
    pooled = {n: [] for n in names}
    everything = []
    for target in list(per_target) + ["all pools"]:
        models = per_target[target] if target in per_target else everything
        if target in per_target:
            everything += models
        conf = np.concatenate([m[0] for m in models])
        lz = np.concatenate([m[1] for m in models])
        lddt = np.concatenate([m[2] for m in models])
        wrong = lddt < 0.5
        confident, strained = conf >= CONFIDENT, lz > threshold

        def rate(mask):
            return "%.3f (%d/%d)" % (wrong[mask].mean() if mask.any() else float("nan"), wrong[mask].sum(), mask.sum())

        aucs = [auc_of(c, wrong) for c in columns(conf, lz)]
        model_aucs = [nanmean([auc_of(c, m[2] < 0.5) for m in models for c in [columns(m[0], m[1])[k]]])
                      for k in range(len(names))]
        if target in per_target:
            for n, v in zip(names, aucs):
                pooled[n].append(v)
        print("%s\t%d\t%d\t%.3f\t%s\t%s\t%s\t%s\t%s\t%.3f" % (
            target, len(models), len(lddt), wrong.mean(), rate(confident & strained), rate(confident & ~strained),
            rate(~confident), "\t".join("%.3f" % v for v in aucs), "\t".join("%.3f" % v for v in model_aucs),
            auc_of(lz[confident], wrong[confident])))
    print("mean over pools\t\t\t\t\t\t\t" + "\t".join("%.3f" % nanmean(pooled[n]) for n in names))


if __name__ == "__main__":
    main()
