#!/usr/bin/env python3
"""Choose a size exponent and pseudo-count strength from bench/quality/pseudo_count_sweep.sh figures.

Every cell is rated by calQVSCB4 on the CASP12 targets as mean Z / 3.0 + mean r / 0.64
(each figure against its goal; lower is better), among cells whose 1ctf Z <= -3.3 and
r >= 0.72. With only 12 targets the single best cell is partly chance, so the script
prints (1) every cell's figures, (2) leave one target out: the cell chosen on 11 targets
and its figures on the 12th, and (3) the cells whose neighbourhood (one grid step in
exponent and in lambda, where measured) rates best on average: the flat good region.
Usage: bench/quality/pseudo_count_choice.py OUT_DIR/figures.tsv
"""
import statistics
import sys

cells = {}  # (exponent, lambda) -> {(set, program): {target: (first, z, r)}}
for line in open(sys.argv[1]):
    e, lam, dataset, program, target, _, first, z, r = line.rstrip("\n").split("\t")
    per = cells.setdefault((float(e), float(lam)), {}).setdefault((dataset, program), {})
    per[target] = (first == "yes", float(z), float(r))


def casp(cell, program, left_out=None):
    rows = [v for t, v in cells[cell][("casp12", program)].items() if t not in ("all", left_out)]
    return (sum(v[0] for v in rows), len(rows), statistics.mean(v[1] for v in rows),
            statistics.mean(v[2] for v in rows))


def ctf(cell, program):
    return cells[cell][("4state_1ctf", program)]["all"]


def rating(cell, left_out=None):
    _, _, z, r = casp(cell, "calQVSCB4", left_out)
    return z / 3.0 + r / 0.64


def allowed(cell):
    _, z, r = ctf(cell, "calQVSCB4")
    return z <= -3.3 and r >= 0.72


grid = sorted(cells)
print("exponent\tlambda\tcalQV first\tcalQV Z\tcalQV r\tcalQV 1ctf Z\tcalQV 1ctf r\t"
      "calQVSCB4 first\tcalQVSCB4 Z\tcalQVSCB4 r\tcalQVSCB4 1ctf Z\tcalQVSCB4 1ctf r\trating")
for cell in grid:
    row = [f"{cell[0]:g}", f"{cell[1]:g}"]
    for program in ("calQV", "calQVSCB4"):
        first, n, z, r = casp(cell, program)
        _, cz, cr = ctf(cell, program)
        row += [f"{first}/{n}", f"{z:.3f}", f"{r:.3f}", f"{cz:.2f}", f"{cr:.3f}"]
    print("\t".join(row + [f"{rating(cell):.3f}" + ("" if allowed(cell) else " (1ctf)")]))

print("\nleave one target out (calQVSCB4)")
targets = sorted(t for t in cells[grid[0]][("casp12", "calQVSCB4")] if t != "all")
held = []
for target in targets:
    chosen = min((c for c in grid if allowed(c)), key=lambda c: rating(c, target))
    held.append(cells[chosen][("casp12", "calQVSCB4")][target])
    print(f"{target}\tchosen {chosen[0]:g}, {chosen[1]:g}\tits Z {held[-1][1]:.3f}\tr {held[-1][2]:.3f}")
print(f"held out: {sum(h[0] for h in held)}/{len(held)} first, mean Z {statistics.mean(h[1] for h in held):.3f}, "
      f"mean r {statistics.mean(h[2] for h in held):.3f}")

exponents = sorted({c[0] for c in grid})
lambdas = sorted({c[1] for c in grid})


def neighbourhood(cell):
    i, j = exponents.index(cell[0]), lambdas.index(cell[1])
    near = [(e, l) for e in exponents[max(0, i - 1):i + 2] for l in lambdas[max(0, j - 1):j + 2]]
    return [c for c in near if c in cells]


print("\nbest neighbourhoods (mean rating of the cell and its measured neighbours)")
ranked = sorted((c for c in grid if allowed(c) and len(neighbourhood(c)) >= 6),
                key=lambda c: statistics.mean(rating(n) for n in neighbourhood(c)))
for cell in ranked[:6]:
    near = neighbourhood(cell)
    print(f"{cell[0]:g}, {cell[1]:g}\tneighbourhood {statistics.mean(rating(n) for n in near):.4f} "
          f"over {len(near)} cells\tcell {rating(cell):.3f}")
