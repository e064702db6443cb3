#!/usr/bin/env python3
"""Natives against decoys by z, pooled over every target of a labelled set.

Reads `qv score` TSV rows of the models (standard input or a file) and the
label file, and prints for each program: the area under the ROC curve of
natives against decoys by z (the chance that a native has the lower z, ties
counting half), Pearson r of z against the label over every model, and the
natives' median z. Usage: native_z.py LABELS [SCORES]
"""
import csv
import os
import statistics
import sys

from rank_statistics import auc, pearson


def model_name(path):
    name = os.path.basename(path)
    return name[:-3] if name.endswith(".gz") else name


def main():
    labels_path = sys.argv[1]
    scores = open(sys.argv[2]) if len(sys.argv) > 2 else sys.stdin
    with open(labels_path) as handle:
        labels = {row["model"]: row for row in csv.DictReader(handle, delimiter="\t")}
    column = "tm_score" if "tm_score" in next(iter(labels.values())) else "rmsd"
    rows = list(csv.DictReader(scores, delimiter="\t"))
    print(f"program\tmodels\tnatives\tauc_native_vs_decoy\tr_z_{column}\tnatives_median_z")
    for program in ("calQV", "calQVSCB4"):
        z, label, native = [], [], []
        for row in rows:
            entry = labels.get(model_name(row["path"]))
            if entry is None or not row.get(program + "_z"):
                continue
            z.append(float(row[program + "_z"]))
            label.append(float(entry[column]))
            native.append(entry.get("native", "0") == "1")
        nz = [v for v, n in zip(z, native) if n]
        dz = [v for v, n in zip(z, native) if not n]
        if not nz:
            continue
        area, r = auc(nz, dz), pearson(z, label)
        print(f"{program}\t{len(z)}\t{len(nz)}\t{area:.3f}\t{r:.3f}\t{statistics.median(nz):.2f}")


if __name__ == "__main__":
    main()
