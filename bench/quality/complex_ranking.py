#!/usr/bin/python3
"""How well whole-complex energies, a plain interface energy, the count of
inter-chain residue contacts and the peer's inter-chain score rank the
rigid-body poses that complex_poses.py made.

Scores (all made higher-is-better for ranking):
  calQV, calQVSCB4          -total of the whole complex (qv score --json
                            --program both on each pose file);
  calQV_int, calQVSCB4_int  -(E(complex) - E(receptor) - E(ligand)), from
                            three qv score runs (pose, receptor alone, the
                            pose's ligand alone);
  contacts                  inter-chain residue contacts (more = better);
  voromqa                   -sel_voromqa_v1_energy of voronota-voromqa
                            --score-inter-chain (only on the --peer-cases,
                            as it takes seconds per pose).

Prints, for bound (b) and unbound (u) partners: per case and score, whether
a near-native pose (fnat >= 0.3) is ranked first (ties share the figure),
in the top 5, in the top 10, the Spearman against fnat (ties at mean ranks)
and the native pose's rank among all poses; then the counts over cases and
the means; then the peer's time per pose.

    /usr/bin/python3 bench/quality/complex_ranking.py --poses /tmp/poses
        [--qv build/qv] [-j 6] [--peer-cases 1AHW,1MLC,...] [--per-case]
"""
import argparse
import csv
import json
import math
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from rank_statistics import nanmean, ranks, spearman  # noqa: E402

NEAR_FNAT = 0.3
PROGRAMS = ("calQV", "calQVSCB4")


def qv_totals(qv, paths, jobs):
    """{path: {program: total}} from one qv score --json run."""
    out = {}
    for start in range(0, len(paths), 2000):
        chunk = paths[start:start + 2000]
        run = subprocess.run([qv, "score", "-q", "--json", "--program", "both", "-j", str(jobs),
                              *map(str, chunk)], capture_output=True, text=True)
        if run.returncode not in (0, 1):
            raise SystemExit("qv score failed (%d): %s" % (run.returncode, run.stderr))
        for line in run.stdout.splitlines():
            row = json.loads(line)
            if row["status"] != "ok":
                print("# failed: %s: %s" % (row["path"], row["error"]))
                continue
            out[row["path"]] = {p: row[p]["total"] for p in PROGRAMS}
    return out


def voromqa(path):
    run = subprocess.run(["voronota-voromqa", "-i", str(path), "--score-inter-chain"],
                         capture_output=True, text=True)
    lines = run.stdout.split("\n")
    head, values = lines[0].split(), lines[1].split()
    return -float(values[head.index("sel_voromqa_v1_energy")])


def figures(poses, score):
    """Per case: near-native first (mean over ties), in top 5, in top 10,
    Spearman against fnat, native pose's rank (1 = best, ties at mean)."""
    values = [p[score] for p in poses]
    r = ranks([-v for v in values])
    near = [p["fnat"] >= NEAR_FNAT for p in poses]
    best = min(r)
    tied = [n for n, x in zip(near, r) if x == best]
    order = sorted(range(len(poses)), key=lambda i: r[i])
    top = lambda k: float(any(near[i] for i in order[:k]))  # noqa: E731
    native = [x for p, x in zip(poses, r) if p["kind"] == "native"][0]
    return sum(tied) / len(tied), top(5), top(10), spearman(values, [p["fnat"] for p in poses]), native


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--poses", required=True)
    ap.add_argument("--qv", default=str(Path(__file__).resolve().parents[2] / "build" / "qv"))
    ap.add_argument("-j", type=int, default=6)
    ap.add_argument("--peer-cases", default="")
    ap.add_argument("--per-case", action="store_true")
    a = ap.parse_args()
    root = Path(a.poses)
    groups = {}
    for folder in sorted(p for p in root.iterdir() if (p / "poses.tsv").exists()):
        case, state = folder.name.rsplit("_", 1)
        with open(folder / "poses.tsv", newline="") as f:
            rows = list(csv.DictReader(f, delimiter="\t"))
        for r in rows:
            r["fnat"], r["contacts"] = float(r["fnat"]), float(r["contacts"])
            r["path"] = str(folder / (r["pose"] + ".pdb"))
            r["ligand"] = str(folder / ("ligand_%s.pdb" % r["pose"]))
        groups[(case, state)] = (folder, rows)
    paths = [r[k] for _, rows in groups.values() for r in rows for k in ("path", "ligand")]
    paths += [str(folder / "receptor.pdb") for folder, _ in groups.values()]
    t0 = time.perf_counter()
    totals = qv_totals(a.qv, paths, a.j)
    t_qv = time.perf_counter() - t0
    print("# qv score: %d files in %.1f s (%.4f s per file, -j %d)" % (len(paths), t_qv, t_qv / len(paths), a.j))

    peer_cases = set(filter(None, a.peer_cases.split(",")))
    peer_paths = [r["path"] for (case, _), (_, rows) in groups.items() if case in peer_cases for r in rows]
    t0 = time.perf_counter()
    with ThreadPoolExecutor(a.j) as pool:
        peer = dict(zip(peer_paths, pool.map(voromqa, peer_paths)))
    t_peer = time.perf_counter() - t0

    scores = ["calQV", "calQVSCB4", "calQV_int", "calQVSCB4_int", "contacts"] + (["voromqa"] if peer else [])
    for (case, state), (folder, rows) in groups.items():
        rec = totals[str(folder / "receptor.pdb")]
        for r in rows:
            whole, lig = totals[r["path"]], totals[r["ligand"]]
            for p in PROGRAMS:
                r[p] = -whole[p]
                r[p + "_int"] = -(whole[p] - rec[p] - lig[p])
            if r["path"] in peer:
                r["voromqa"] = peer[r["path"]]

    names = ("near_first", "near_top5", "near_top10", "spearman_fnat", "native_rank")
    for state in "bu":
        cases = [(c, rows) for (c, s), (_, rows) in groups.items() if s == state]
        print("\n## %s partners, %d cases, near-native = fnat >= %.1f" % (
            "bound" if state == "b" else "unbound", len(cases), NEAR_FNAT))
        if a.per_case:
            print("case\tscore\tposes\tnear\t" + "\t".join(names))
        summary = {}
        for score in scores:
            per = []
            for case, rows in cases:
                if score == "voromqa" and case not in peer_cases:
                    continue
                f = figures(rows, score)
                per.append(f)
                if a.per_case:
                    print("%s\t%s\t%d\t%d\t%.2f\t%d\t%d\t%.3f\t%.1f" % (
                        case, score, len(rows), sum(r["fnat"] >= NEAR_FNAT for r in rows), *f))
            summary[score] = per
        print("score\tcases\tnear_first\tnear_top5\tnear_top10\tmean_spearman_fnat\tnative_first\tmean_native_rank")
        for score, per in summary.items():
            print("%s\t%d\t%.1f\t%d\t%d\t%.3f\t%d\t%.1f" % (
                score, len(per), sum(f[0] for f in per), sum(f[1] for f in per), sum(f[2] for f in per),
                nanmean([f[3] for f in per]), sum(f[4] == 1 for f in per), nanmean([f[4] for f in per])))
        if peer:
            sub = [c for c, _ in cases if c in peer_cases]
            print("# on the peer's %d cases only:" % len(sub))
            for score in scores:
                per = [figures(rows, score) for c, rows in cases if c in peer_cases]
                print("%s\t%d\t%.1f\t%d\t%d\t%.3f\t%d\t%.1f" % (
                    score, len(per), sum(f[0] for f in per), sum(f[1] for f in per), sum(f[2] for f in per),
                    nanmean([f[3] for f in per]), sum(f[4] == 1 for f in per), nanmean([f[4] for f in per])))
    if peer:
        print("\n# voronota-voromqa: %d poses in %.1f s with %d at a time (%.2f s per pose on one core)" % (
            len(peer), t_peer, a.j, t_peer * a.j / len(peer)))


if __name__ == "__main__":
    sys.exit(main())
