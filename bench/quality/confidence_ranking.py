#!/usr/bin/python3
"""How well a model's own confidence (pLDDT in its B-factors), our z, and
blends of the two rank the models of one target.

Prints, in order:
  1. the B-factor survey: per predictor (CASP15), per pool and for the
     experimental states (afpools) and for CASP12, how many files the scale rule of bfactor_confidence.py reads as
     0-100, as 0-1 or as no confidence; the smallest and largest per-file
     maximum; and the median per-file Spearman of the CA B-factor against
     burial (CA neighbours within 10 A): confidence rises with burial,
     experimental B-factors fall with it (rho<0 counts the files where it falls);
  2. per set (CASP15 public half, the three predictors that write pLDDT;
     afpools; CASP12 server models, natives left out, read without
     confidence), per target and as the mean over targets: Spearman against
     tm_score (ties given mean ranks), best model picked, TM lost by the pick,
     for each column below (all made higher-is-better);
  3. whether the combined column keeps z's ranking on CASP12, model by model;
  4. the goal check of every blend, and on CASP15 a bootstrap interval of
     the shipped blend's gap to mean pLDDT, to -z and to the W = 10 blend.

Columns: mean pLDDT (CA reading and residue-mean reading), -calQVSCB4_z,
-calQV_z, pLDDT/10 - z (the untuned blend), and the combined column
calQVSCB4_zconf = calQVSCB4_z - (pLDDT - 70) / W for the weights tried
(W pLDDT points worth one unit of z; z itself when a file has no confidence;
lower is better, so the bench ranks by its negative).

Scores come from the build tree's qv (qv score --json, both programs, the
shipped data/ tables).

    /usr/bin/python3 bench/quality/confidence_ranking.py [--decoys ../shared/data/decoys]
        [--qv build/qv] [--data data] [-j 6] [--per-target]
"""
import argparse
import csv
import json
import subprocess
import sys
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent))
import bfactor_confidence as bc  # noqa: E402
from rank_statistics import nanmean, pick_figures, spearman  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
PLDDT_PREDICTORS = ("AlphaFold2", "ESMFold", "OmegaFold")
WEIGHTS = (5, 10, 20)  # every weight tried, fixed before any was measured; SHIPPED_WEIGHT is the one chosen
SHIPPED_WEIGHT = 20
PIVOT = 70  # pLDDT at which the combined column equals z: the predictors' own "confident" line


def zconf(z, plddt, weight):
    """The combined column: z lowered by one unit per `weight` pLDDT points
    above 70 (raised below); z itself without confidence."""
    return z if plddt is None else z - (plddt - PIVOT) / weight


def sets_of(decoys):
    """{set: [(target, tm, path, group)]}; group is the predictor or pool."""
    sets = {}
    rows = csv.DictReader(open(decoys / "casp15/labels.tsv"), delimiter="\t")
    sets["CASP15-public-3"] = [(r["target"], float(r["tm_score"]), decoys / "casp15" / r["model"], r["predictor"])
                               for r in rows if r["predictor"] in PLDDT_PREDICTORS]
    rows = csv.DictReader(open(decoys / "afpools/labels.tsv"), delimiter="\t")
    sets["afpools"] = [(r["target"], float(r["tm_score"]), decoys / "afpools" / r["model"], r["target"]) for r in rows]
    rows = csv.DictReader(open(decoys / "casp12/labels.tsv"), delimiter="\t")
    sets["CASP12"] = [(r["target"], float(r["tm_score"]), decoys / "casp12" / (r["model"] + ".gz"), "CASP12")
                      for r in rows if r["native"] == "0"]
    return sets


def score(paths, args):
    """{path: (calQVSCB4_z, calQV_z)} from qv score --json."""
    run = subprocess.run([args.qv, "score", "-q", "--json", "--program", "both", "--data", args.data,
                          "-j", str(args.j), *map(str, paths)], capture_output=True, text=True)
    if run.returncode not in (0, 1):
        raise SystemExit("qv score failed (%d): %s" % (run.returncode, run.stderr))
    out = {}
    for line in run.stdout.splitlines():
        row = json.loads(line)
        if row["status"] != "ok":
            print("# failed: %s: %s" % (row["path"], row["error"]))
            continue
        out[row["path"]] = (row["calQVSCB4"]["z"], row["calQV"]["z"])
    return out


def burial_spearman(residues):
    kept = [r for r in residues if r["ca"] is not None and r["ca_b"] is not None]
    xyz = np.array([r["ca"] for r in kept])
    counts = (np.linalg.norm(xyz[:, None] - xyz[None], axis=2) < 10).sum(axis=1) - 1
    return spearman([r["ca_b"] for r in kept], counts)


def survey(title, groups):
    """groups: {group: [residues of each file]}."""
    print("## %s: B-factor scale rule per file" % title)
    print("group\tfiles\t0-100\t0-1\tnone\tmin_file_max\tmax_file_max\tmedian_rho(B, burial)\trho<0\tnotes")
    for group, files in groups.items():
        verdicts = [bc.scale_of(res) for res in files]
        maxima = [max((b for r in res for b in r["b"]), default=float("nan")) for res in files]
        rhos = [burial_spearman(res) for res in files]
        rhos = [r for r in rhos if r == r]
        notes = sorted({why for scale, why in verdicts if scale is None})
        print("%s\t%d\t%d\t%d\t%d\t%.2f\t%.2f\t%s\t%d/%d\t%s" % (
            group, len(files), sum(s == "0-100" for s, _ in verdicts), sum(s == "0-1" for s, _ in verdicts),
            sum(s is None for s, _ in verdicts), min(maxima), max(maxima),
            "%.2f" % float(np.median(rhos)) if rhos else "-", sum(r < 0 for r in rhos), len(rhos), "; ".join(notes[:3]) + (" ..." if len(notes) > 3 else "")))
    print()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--decoys", default=str(ROOT.parent / "shared/data/decoys"))
    parser.add_argument("--qv", default=str(ROOT / "build/qv"))
    parser.add_argument("--data", default=str(ROOT / "data"))
    parser.add_argument("-j", type=int, default=6)
    parser.add_argument("--per-target", action="store_true", help="print every target's row (always for afpools)")
    args = parser.parse_args()
    decoys = Path(args.decoys)
    sets = sets_of(decoys)

    # the survey covers all four CASP15 predictors, to show which write pLDDT
    rows = csv.DictReader(open(decoys / "casp15/labels.tsv"), delimiter="\t")
    casp15_all = {}
    for r in rows:
        casp15_all.setdefault(r["predictor"], []).append(bc.read_residues(decoys / "casp15" / r["model"]))
    survey("CASP15 public half", casp15_all)
    residues = {}
    for name, models in sets.items():
        for _, _, path, _ in models:
            residues[path] = bc.read_residues(path)
    pools = {g: [residues[p] for _, _, p, gg in sets["afpools"] if gg == g]
             for g in dict.fromkeys(g for *_, g in sets["afpools"])}
    pools["experimental states"] = [bc.read_residues(p) for p in sorted((decoys / "afpools").glob("*/reference_state_*"))]
    survey("afpools (models; the experimental states for contrast)", pools)
    casp12_natives = [bc.read_residues(decoys / "casp12" / (r["model"] + ".gz"))
                      for r in csv.DictReader(open(decoys / "casp12/labels.tsv"), delimiter="\t") if r["native"] == "1"]
    survey("CASP12 (server models, and their natives)",
           {"models": [residues[p] for _, _, p, _ in sets["CASP12"]], "natives": casp12_natives})

    scores = score([p for models in sets.values() for _, _, p, _ in models], args)

    columns = ["plddt_ca", "plddt_mean", "-calQVSCB4_z", "-calQV_z", "plddt/10-z"] + \
              ["-zconf_w%d_%s" % (w, reading) for reading in ("ca", "mean") for w in WEIGHTS]
    summary, per_target_rho = {}, {}
    for name, models in sets.items():
        read_confidence = name != "CASP12"  # CASP12 server files carry error estimates, not confidence
        by_target = {}
        for target, tm, path, _ in models:
            if str(path) not in scores:
                continue
            z4, z1 = scores[str(path)]
            plddt = {k: bc.mean_confidence(residues[path], k) if read_confidence else None for k in ("ca", "mean")}
            row = {"tm": tm, "plddt_ca": plddt["ca"], "plddt_mean": plddt["mean"], "-calQVSCB4_z": -z4,
                   "-calQV_z": -z1,
                   "plddt/10-z": None if plddt["ca"] is None else plddt["ca"] / 10 - z4}
            for reading in ("ca", "mean"):
                for w in WEIGHTS:
                    row["-zconf_w%d_%s" % (w, reading)] = -zconf(z4, plddt[reading], w)
            by_target.setdefault(target, []).append(row)
        print("## %s: %d targets, %d models; per target Spearman against tm_score" % (
            name, len(by_target), sum(map(len, by_target.values()))))
        if read_confidence:
            # the weight that puts both terms on one footing, from spreads alone (no TM-score):
            # the median over targets of sd(mean pLDDT) / sd(z) among a target's models
            ratios = [np.std([r["plddt_ca"] for r in rows]) / np.std([r["-calQVSCB4_z"] for r in rows])
                      for rows in by_target.values() if np.std([r["-calQVSCB4_z"] for r in rows]) > 0]
            print("# equal-footing weight, median over targets of sd(mean pLDDT)/sd(z): %.1f pLDDT points"
                  " per unit of z (%d targets)" % (float(np.median(ratios)), len(ratios)))
        usable = [c for c in columns if all(r[c] is not None for rows in by_target.values() for r in rows)]
        figures = {c: [] for c in usable}
        if args.per_target or name == "afpools":
            print("target\tmodels\t" + "\t".join(usable))
        for target, rows in by_target.items():
            tm = [r["tm"] for r in rows]
            line = []
            for c in usable:
                f = pick_figures([r[c] for r in rows], tm)
                figures[c].append(f)
                line.append("%.3f" % f[0])
            if args.per_target or name == "afpools":
                print("%s\t%d\t%s" % (target, len(rows), "\t".join(line)))
        print("column\tmean_spearman\ttargets_with_rho\tbest_picked\tmean_TM_lost")
        for c in usable:
            rho = [f[0] for f in figures[c]]
            print("%s\t%.3f\t%d\t%.1f/%d\t%.4f" % (c, nanmean(rho), sum(r == r for r in rho),
                                                 sum(f[1] for f in figures[c]), len(figures[c]),
                                                 nanmean([f[2] for f in figures[c]])))
            summary[(name, c)] = nanmean(rho)
            per_target_rho[(name, c)] = rho
        if name == "CASP12":
            same = all(
                list(np.argsort([-r["-calQVSCB4_z"] for r in rows], kind="stable")) ==
                list(np.argsort([-r["-zconf_w%d_ca" % SHIPPED_WEIGHT] for r in rows], kind="stable"))
                for rows in by_target.values())
            print("# combined column without confidence keeps z's ranking on every CASP12 target: %s" %
                  ("yes" if same else "NO"))
        print()

    print("## goal check, mean Spearman over targets (above mean pLDDT and above -z on both confidence sets,"
          " no set more than 0.02 below the better of the two)")
    print("column\t" + "\t".join(n for n in sets if n != "CASP12") + "\tmeets_goal")
    for c in columns[4:]:
        vals, ok = [], True
        for n in (n for n in sets if n != "CASP12"):
            v = summary.get((n, c), float("nan"))
            # the anchor is the better of the two pLDDT readings
            plddt = max(summary[(n, "plddt_ca")], summary[(n, "plddt_mean")])
            z = summary[(n, "-calQVSCB4_z")]
            ok = ok and v > plddt and v > z and v >= max(plddt, z) - 0.02
            vals.append("%.3f" % v)
        print("%s\t%s\t%s" % (c, "\t".join(vals), "yes" if ok else "no"))

    # how much of a gap between mean Spearmans is noise: targets resampled, paired, fixed seed
    shipped = "-zconf_w%d_ca" % SHIPPED_WEIGHT
    name = "CASP15-public-3"
    print("\n## %s: 95%% interval of the gap in mean Spearman, 2000 paired resamples of the targets" % name)
    rng = np.random.default_rng(1)
    for other in ("plddt_ca", "-calQVSCB4_z", "-zconf_w10_ca"):
        gap = np.array(per_target_rho[(name, shipped)]) - np.array(per_target_rho[(name, other)])
        gap = gap[~np.isnan(gap)]
        means = [gap[rng.integers(0, len(gap), len(gap))].mean() for _ in range(2000)]
        print("%s - %s\t%.3f\t[%.3f, %.3f]" % (shipped, other, gap.mean(), *np.percentile(means, [2.5, 97.5])))


if __name__ == "__main__":
    main()
