#!/usr/bin/python3
"""Rigid-body poses of an antigen (ligand) around its fixed antibody
(receptor), bound and unbound partners, labelled by ligand RMSD and fnat.

Per case and state (b = bound partners, u = unbound partners superposed on
the complex) it writes, under OUT/<case>_<state>/:
  native.pdb     the partners at their file coordinates;
  near_NN.pdb    near-native poses: the native pose turned by up to 4 degrees
                 about the ligand's centre and moved by up to 2 A, then
                 backed off along the partners' axis until no clash;
  wrong_NN.pdb   contact-matched wrong poses: a random orientation slid along
                 a random direction into contact without clash, then a short
                 rigid Monte Carlo search that keeps moves adding inter-chain
                 residue contacts, stopped once the pose has as many as the
                 native (or after its step budget);
  receptor.pdb, and ligand_<pose>.pdb (each pose's ligand alone);
  poses.tsv      pose, kind, ligand CA RMSD (A), fnat, inter-chain residue
                 contacts, seconds to make the pose.
Each pose file holds the receptor's chains, TER, then the ligand's chains
(renamed where a name collides with the receptor's).

Definitions: a contact is a receptor-ligand residue pair with heavy atoms
within 5 A; fnat is the share of the native pose's contacts a pose keeps
(for unbound partners the native contacts are those of the unbound pair at
its file coordinates, so no residue mapping between entries is needed); a
clash is a heavy-atom pair closer than 3 A (the native pose is left as is);
ligand RMSD is over the ligand's CA atoms with the receptor fixed, so no
superposition. Deterministic: one seed, a generator per case and state.

Prints one line per case and state (poses, native contacts, contacts and
fnat range of the wrong poses, mean seconds per pose) and the totals.

    /usr/bin/python3 bench/quality/complex_poses.py --out /tmp/poses
        [--cases ../shared/data/complexes/antibody] [--near 10] [--wrong 40]
        [--only 1AHW,1E6J] [--seed 7] [-j 6]
"""
import argparse
import csv
import gzip
import os
import sys
import time
from multiprocessing import Pool
from pathlib import Path

import gemmi
import numpy as np
from scipy.spatial import cKDTree

CONTACT = 5.0  # heavy-atom distance of a residue contact (A)
CLASH = 3.0  # closest heavy-atom pair allowed in a made pose (A)


class Partner:
    """A protein's heavy atoms, their residue index, CA atoms, and PDB line
    templates (everything but the coordinates)."""

    def __init__(self, st, rename=None):
        rename = rename or {}
        xyz, residue, lines, ca = [], [], [], []
        r = -1
        for chain in st[0]:
            for res in chain:
                if not gemmi.find_tabulated_residue(res.name) or \
                        not gemmi.find_tabulated_residue(res.name).is_amino_acid():
                    continue
                r += 1
                for atom in res:
                    if atom.element.name in ("H", "D"):
                        continue
                    if atom.name == "CA":
                        ca.append(len(xyz))
                    xyz.append(atom.pos.tolist())
                    residue.append(r)
                    name = atom.name if len(atom.name) == 4 or len(atom.element.name) == 2 else " " + atom.name
                    lines.append("ATOM  %5d %-4s %3s %1s%4d%1s   %%8.3f%%8.3f%%8.3f%6.2f%6.2f          %2s\n"
                                 % (len(lines) % 100000, name, res.name, rename.get(chain.name, chain.name),
                                    res.seqid.num, res.seqid.icode.strip(), atom.occ, atom.b_iso,
                                    atom.element.name.upper()))
            lines.append("TER\n")
        self.xyz = np.array(xyz)
        self.residue = np.array(residue)
        self.ca = np.array(ca)
        self.templates = lines
        self.chains = [c.name for c in st[0]]

    def pdb(self, xyz):
        out, i = [], 0
        for t in self.templates:
            if t == "TER\n":
                out.append(t)
            else:
                out.append(t % tuple(xyz[i]))
                i += 1
        return "".join(out)


def read(path):
    # Columns past the element (charges) are dropped: some files carry
    # values there that are not charges.
    with gzip.open(path, "rt") as f:
        text = "".join(l[:78].rstrip() + "\n" if l.startswith(("ATOM", "HETATM")) else l for l in f)
    st = gemmi.read_pdb_string(text)
    st.setup_entities()
    st.remove_alternative_conformations()
    st.remove_hydrogens()
    st.remove_ligands_and_waters()
    st.remove_empty_chains()
    return st


def contacts(receptor_tree, receptor, ligand, xyz):
    """The set of (receptor residue, ligand residue) pairs within CONTACT."""
    pairs = receptor_tree.query_ball_tree(cKDTree(xyz), CONTACT)
    out = set()
    for i, js in enumerate(pairs):
        if js:
            ri = receptor.residue[i]
            out.update((ri, lj) for lj in ligand.residue[js])
    return out


def closest(receptor_tree, xyz):
    return receptor_tree.query(xyz, k=1)[0].min()


def rotation(axis, angle):
    axis = axis / np.linalg.norm(axis)
    k = np.array([[0, -axis[2], axis[1]], [axis[2], 0, -axis[0]], [-axis[1], axis[0], 0]])
    return np.eye(3) + np.sin(angle) * k + (1 - np.cos(angle)) * k @ k


def random_rotation(rng):
    q = rng.normal(size=4)
    a, b, c, d = q / np.linalg.norm(q)
    return np.array([[a * a + b * b - c * c - d * d, 2 * (b * c - a * d), 2 * (b * d + a * c)],
                     [2 * (b * c + a * d), a * a - b * b + c * c - d * d, 2 * (c * d - a * b)],
                     [2 * (b * d - a * c), 2 * (c * d + a * b), a * a - b * b - c * c + d * d]])


def move(xyz, centre, rot, shift):
    """Turn about `centre`, then translate."""
    return (xyz - centre) @ rot.T + centre + shift


def ligand_rmsd(ligand, native_xyz, xyz):
    d = xyz[ligand.ca] - native_xyz[ligand.ca]
    return float(np.sqrt((d * d).sum(axis=1).mean()))


def fnat(native_contacts, pose_contacts):
    return len(native_contacts & pose_contacts) / len(native_contacts) if native_contacts else float("nan")


def back_off(tree, xyz, direction, limit):
    """Move along `direction` in 0.25 A steps until no heavy-atom pair is
    closer than `limit` (at most 8 A)."""
    for _ in range(32):
        if closest(tree, xyz) >= limit:
            break
        xyz = xyz + direction * 0.25
    return xyz


def slide_into_contact(tree, xyz, direction):
    """Move along `direction` until the closest pair is within 4 A; each step
    is the gap less 3.5 A, so the pose never comes closer than 3.5 A."""
    for _ in range(200):
        d = closest(tree, xyz)
        if d <= 4.0:
            break
        xyz = xyz + direction * (d - 3.5)
    return xyz


def refine(rng, tree, receptor, ligand, xyz, inward, target, steps):
    """Greedy rigid search: keep a small random move, pulled 0.3 A
    along `inward`, when it keeps or adds contacts and makes no
    clash; stop at `target` contacts."""
    now = contacts(tree, receptor, ligand, xyz)
    for _ in range(steps):
        if len(now) >= target:
            break
        centre = xyz.mean(axis=0)
        trial = move(xyz, centre, rotation(rng.normal(size=3), rng.normal(0, np.radians(2))),
                     rng.normal(0, 0.5, 3) + 0.3 * inward)
        if closest(tree, trial) < CLASH:
            continue
        c = contacts(tree, receptor, ligand, trial)
        if len(c) >= len(now):
            xyz, now = trial, c
    return xyz, now


def make_case(job):
    case, state, folder, out, n_near, n_wrong, seed = job
    rec_st = read(folder / ("%s_r_%s.pdb.gz" % (case, state)))
    lig_st = read(folder / ("%s_l_%s.pdb.gz" % (case, state)))
    used = {c.name for c in rec_st[0]}
    free = [c for c in "ABCDEFGHIJKLMNOPQRSTUVWXYZ" if c not in used]
    rename = {}
    for c in lig_st[0]:
        if c.name in used or c.name in rename.values():
            rename[c.name] = free.pop(0)
    receptor, ligand = Partner(rec_st), Partner(lig_st, rename)
    tree = cKDTree(receptor.xyz)
    native_xyz = ligand.xyz
    native_c = contacts(tree, receptor, ligand, native_xyz)
    # One generator per case and state: the poses do not depend on which
    # worker makes them or on the other cases chosen.
    rng = np.random.default_rng([seed, sum(map(ord, case)), ord(state)])
    dest = out / ("%s_%s" % (case, state))
    dest.mkdir(parents=True, exist_ok=True)
    (dest / "receptor.pdb").write_text(receptor.pdb(receptor.xyz) + "END\n")
    rec_text = receptor.pdb(receptor.xyz)
    axis = native_xyz.mean(axis=0) - receptor.xyz.mean(axis=0)
    axis /= np.linalg.norm(axis)
    rows = []

    def emit(name, kind, xyz, c, seconds):
        (dest / (name + ".pdb")).write_text(rec_text + ligand.pdb(xyz) + "END\n")
        (dest / ("ligand_%s.pdb" % name)).write_text(ligand.pdb(xyz) + "END\n")
        rows.append((name, kind, ligand_rmsd(ligand, native_xyz, xyz), fnat(native_c, c), len(c), seconds))

    emit("native", "native", native_xyz, native_c, 0.0)
    centre = native_xyz.mean(axis=0)
    # Near-native poses may come no closer than the native pose itself does
    # (unbound partners may overlap a little at their file coordinates).
    limit = min(CLASH, closest(tree, native_xyz))
    for k in range(n_near):
        t0 = time.perf_counter()
        rot = rotation(rng.normal(size=3), np.radians(rng.uniform(0, 4)))
        step = rng.normal(size=3)
        xyz = move(native_xyz, centre, rot, step / np.linalg.norm(step) * rng.uniform(0, 2.0))
        xyz = back_off(tree, xyz, axis, limit)
        emit("near_%02d" % k, "near", xyz, contacts(tree, receptor, ligand, xyz), time.perf_counter() - t0)
    reach = np.linalg.norm(receptor.xyz - receptor.xyz.mean(axis=0), axis=1).max() + \
        np.linalg.norm(native_xyz - centre, axis=1).max() + 5
    for k in range(n_wrong):
        t0 = time.perf_counter()
        u = rng.normal(size=3)
        u /= np.linalg.norm(u)
        start = receptor.xyz.mean(axis=0) + u * reach
        xyz = move(native_xyz, centre, random_rotation(rng), start - centre)
        xyz = slide_into_contact(tree, xyz, -u)
        xyz, c = refine(rng, tree, receptor, ligand, xyz, -u, len(native_c), 300)
        emit("wrong_%02d" % k, "wrong", xyz, c, time.perf_counter() - t0)
    with open(dest / "poses.tsv", "w", newline="") as f:
        w = csv.writer(f, delimiter="\t", lineterminator="\n")
        w.writerow(["pose", "kind", "lrmsd", "fnat", "contacts", "seconds"])
        for r in rows:
            w.writerow([r[0], r[1], "%.3f" % r[2], "%.4f" % r[3], r[4], "%.4f" % r[5]])
    return case, state, rows, len(native_c)


def cases_of(folder, only):
    names = sorted({p.name.split("_")[0] for p in folder.glob("*_r_b.pdb.gz")})
    return [c for c in names if not only or c in only]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--cases", default=str(Path(__file__).resolve().parents[2] / ".." / "shared" / "data" /
                                            "complexes" / "antibody"))
    ap.add_argument("--out", required=True)
    ap.add_argument("--near", type=int, default=10)
    ap.add_argument("--wrong", type=int, default=40)
    ap.add_argument("--only", default="")
    ap.add_argument("--seed", type=int, default=7)
    ap.add_argument("-j", type=int, default=6)
    a = ap.parse_args()
    folder, out = Path(a.cases), Path(a.out)
    repo = Path(__file__).resolve().parents[2]
    if out.resolve().is_relative_to(repo):
        raise SystemExit("write poses to a scratch folder, not into the repository")
    only = set(filter(None, a.only.split(",")))
    jobs = [(c, s, folder, out, a.near, a.wrong, a.seed) for c in cases_of(folder, only) for s in "bu"]
    print("case\tstate\tposes\tnative_contacts\twrong_contacts(min-max)\twrong_fnat(max)\tnear_lrmsd(max)\ts/pose")
    total_t, total_n = 0.0, 0
    with Pool(a.j) as pool:
        for case, state, rows, nc in pool.imap(make_case, jobs):
            wrong = [r for r in rows if r[1] == "wrong"]
            near = [r for r in rows if r[1] == "near"]
            t = sum(r[5] for r in rows[1:])
            total_t, total_n = total_t + t, total_n + len(rows) - 1
            print("%s\t%s\t%d\t%d\t%d-%d\t%.2f\t%.2f\t%.3f" % (
                case, state, len(rows), nc, min(r[4] for r in wrong), max(r[4] for r in wrong),
                max(r[3] for r in wrong), max(r[2] for r in near), t / max(len(rows) - 1, 1)), flush=True)
    print("# %d poses made (native poses excluded), %.3f s per pose on one core" % (total_n, total_t / total_n))


if __name__ == "__main__":
    sys.exit(main())
