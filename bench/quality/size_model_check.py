#!/usr/bin/env python3
"""How well the size model of z describes the natives, and what the pooled
decoy benchmark asks of it.

Reads a natives.tsv (as `qv train` writes it) and, for each program:
  1. refits the shipped model (a robust line of energy per residue in ln N,
     Tukey's biweight, ln N held within the natives' 1st and 99th percentiles)
     and prints its parameters, to check against natives_fit.tsv, with a
     bootstrap 95 % interval of the slope;
  2. for the line and for a curve (quadratic in ln N), fits on nine tenths of
     the natives and takes z of the tenth left out (ten times over), and prints
     the median z by size band: a model that describes natives of every size
     gives about 0 in each band;
  3. given the labels and `qv score` rows of a pooled decoy set, the ROC AUC
     of natives against decoys and r(z, label) for each model and for a range
     of fixed slopes (the intercept and spread do not change either figure).
Usage: bench/quality/size_model_check.py NATIVES_TSV [LABELS SCORES]
"""
import csv
import os
import sys

import numpy as np

from rank_statistics import auc, pearson

BANDS = [(0, 100), (100, 200), (200, 400), (400, 800), (800, None)]
TUKEY = 4.685


def rows_of(path):
    with open(path) as handle:
        return list(csv.DictReader((l for l in handle if not l.startswith("#")), delimiter="\t"))


def robust_scale(residuals):
    return 1.4826 * np.median(np.abs(residuals))


def tukey_fit(design, y):
    """Iteratively reweighted least squares with Tukey's biweight, as qv fits."""
    weights = np.ones(len(y))
    beta = None
    for _ in range(50):
        root = np.sqrt(weights)
        beta = np.linalg.lstsq(design * root[:, None], y * root, rcond=None)[0]
        residuals = y - design @ beta
        scale = robust_scale(residuals)
        if not scale > 0:
            break
        u = residuals / (TUKEY * scale)
        weights = np.where(np.abs(u) < 1, (1 - u * u) ** 2, 0.0)
    return beta, max(robust_scale(y - design @ beta), 1.0)


def nearest_rank(sorted_values, q):
    return sorted_values[int(round(q * (len(sorted_values) - 1)))]


MODELS = {
    "line": lambda x: np.column_stack([np.ones_like(x), x]),
    "quadratic": lambda x: np.column_stack([np.ones_like(x), x, x * x]),
}


class Natives:
    def __init__(self, rows, program):
        n = np.array([float(r[program + "_Nres"]) for r in rows])
        total = np.array([float(r[program + "_total"]) for r in rows])
        keep = (n > 0) & np.isfinite(total)
        self.n, self.e = n[keep], total[keep] / n[keep]
        ordered = np.sort(np.log(self.n))
        self.low, self.high = nearest_rank(ordered, 0.01), nearest_rank(ordered, 0.99)
        self.x = self.held(self.n)

    def held(self, n):
        return np.clip(np.log(np.asarray(n, dtype=float)), self.low, self.high)


def band_name(low, high):
    return f"{low}-{high}" if high else f">{low}"


def in_band(n, low, high):
    return (n >= low) & (n < high) if high else n >= low


def cross_validated_z(natives, model):
    index = np.arange(len(natives.e))
    z = np.empty(len(natives.e))
    for fold in range(10):
        out = index % 10 == fold
        beta, spread = tukey_fit(model(natives.x[~out]), natives.e[~out])
        z[out] = (natives.e[out] - model(natives.x[out]) @ beta) / spread
    return z


def pooled(scores, labels, program, natives, expected):
    z, label, native = [], [], []
    column = "tm_score" if "tm_score" in next(iter(labels.values())) else "rmsd"
    for row in scores:
        name = os.path.basename(row["path"])
        entry = labels.get(name[:-3] if name.endswith(".gz") else name)
        if entry is None or row.get("status", "ok") != "ok":
            continue
        n = float(row[program + "_Nres"])
        z.append(float(row[program + "_total"]) / n - expected(natives.held([n]))[0])
        label.append(float(entry[column]))
        native.append(entry.get("native", "0") == "1")
    z, native = np.array(z), np.array(native)
    return auc(z[native], z[~native]), pearson(z, label)


def main():
    rows = rows_of(sys.argv[1])
    scores = labels = None
    if len(sys.argv) > 3:
        labels = {r["model"]: r for r in rows_of(sys.argv[2])}
        scores = rows_of(sys.argv[3])
    rng = np.random.default_rng(1)
    for program in ("calQV", "calQVSCB4"):
        natives = Natives(rows, program)
        beta, spread = tukey_fit(MODELS["line"](natives.x), natives.e)
        slopes = []
        for _ in range(200):
            pick = rng.integers(0, len(natives.e), len(natives.e))
            slopes.append(tukey_fit(MODELS["line"](natives.x[pick]), natives.e[pick])[0][1])
        print(f"== {program}: {len(natives.e)} natives, ln N held within {natives.low:.3f} to {natives.high:.3f}")
        print(f"line: intercept {beta[0]:.4f}, slope {beta[1]:.4f} "
              f"(bootstrap 95 %: {np.percentile(slopes, 2.5):.2f} to {np.percentile(slopes, 97.5):.2f}), "
              f"spread {spread:.4f}")
        print("model\t" + "\t".join(band_name(*b) for b in BANDS) + "\tall" +
              ("\tauc\tr" if scores else ""))
        for name, model in MODELS.items():
            z = cross_validated_z(natives, model)
            cells = [f"{np.median(z[in_band(natives.n, *b)]):+.2f}" for b in BANDS]
            cells.append(f"{np.median(z):+.2f}")
            if scores:
                fit = tukey_fit(model(natives.x), natives.e)[0]
                cells += [f"{v:.3f}" for v in pooled(scores, labels, program, natives,
                                                      lambda x, m=model, b=fit: m(x) @ b)]
            print(name + "\t" + "\t".join(cells))
        print("natives per band\t" + "\t".join(str(in_band(natives.n, *b).sum()) for b in BANDS))
        if scores:
            print("fixed slope\tauc\tr")
            for slope in range(-18, -5):
                figures = pooled(scores, labels, program, natives, lambda x, s=slope: s * x)
                print(f"{slope}\t{figures[0]:.3f}\t{figures[1]:.3f}")
        print()


if __name__ == "__main__":
    main()
