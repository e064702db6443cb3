#!/usr/bin/python3
"""The pose generator's geometry and labels on hand-made two-chain fixtures:
contacts counted by heavy-atom distance, fnat and ligand RMSD of the native
pose, rigid moves that keep the receptor and the ligand's shape, sliding that
ends in contact without clash, and the pose files as a PDB reader sees them."""
import sys
import tempfile
import unittest
from pathlib import Path

import gemmi
import numpy as np
from scipy.spatial import cKDTree

sys.path.insert(0, str(Path(__file__).resolve().parent))
import complex_poses as cp  # noqa: E402


def structure(chains):
    """chains: {name: [(residue name, [(atom, element, (x, y, z))])]}"""
    st = gemmi.Structure()
    model = gemmi.Model("1")
    for name, residues in chains.items():
        chain = gemmi.Chain(name)
        for k, (rname, atoms) in enumerate(residues):
            res = gemmi.Residue()
            res.name, res.seqid = rname, gemmi.SeqId(k + 1, " ")
            for aname, el, xyz in atoms:
                a = gemmi.Atom()
                a.name, a.element, a.pos, a.occ = aname, gemmi.Element(el), gemmi.Position(*xyz), 1.0
                res.add_atom(a)
            chain.add_residue(res)
        model.add_chain(chain)
    st.add_model(model)
    return st


def gly(x, y=0.0, z=0.0):
    return ("GLY", [("N", "N", (x - 1.2, y, z)), ("CA", "C", (x, y, z)), ("C", "C", (x + 1.2, y, z)),
                    ("H", "H", (x, y + 1.0, z))])


class Fixture(unittest.TestCase):
    def setUp(self):
        # Receptor: three residues along x at y = 0; ligand chain named like
        # the receptor's, two residues at y = 4.5 over receptor residues 1
        # and 2 (CA-CA 4.5 A, N/C atoms of the neighbours farther apart).
        self.rec = cp.Partner(structure({"A": [gly(0), gly(10), gly(20)]}))
        self.lig = cp.Partner(structure({"A": [gly(0, 4.5), gly(10, 4.5)]}), {"A": "B"})
        self.tree = cKDTree(self.rec.xyz)

    def test_contacts_fnat_rmsd_of_native(self):
        self.assertEqual(len(self.rec.xyz), 9, "hydrogens are not heavy atoms")
        native = cp.contacts(self.tree, self.rec, self.lig, self.lig.xyz)
        self.assertEqual(native, {(0, 0), (1, 1)})
        self.assertEqual(cp.fnat(native, native), 1.0)
        self.assertEqual(cp.ligand_rmsd(self.lig, self.lig.xyz, self.lig.xyz), 0.0)
        # Lifted to y = 6: the closest pairs are 6 A apart, beyond a contact.
        lifted = self.lig.xyz + [0, 1.5, 0]
        self.assertEqual(cp.contacts(self.tree, self.rec, self.lig, lifted), set())
        self.assertAlmostEqual(cp.ligand_rmsd(self.lig, self.lig.xyz, lifted), 1.5)
        # Shifted by one residue: one native contact kept, one new.
        shifted = self.lig.xyz + [10, 0, 0]
        moved = cp.contacts(self.tree, self.rec, self.lig, shifted)
        self.assertEqual(moved, {(1, 0), (2, 1)})
        self.assertEqual(cp.fnat(native, moved), 0.0)

    def test_rigid_moves_keep_shapes(self):
        rng = np.random.default_rng(3)
        for rot in (cp.random_rotation(rng), cp.rotation(np.array([1.0, 2, 3]), 0.7)):
            self.assertTrue(np.allclose(rot @ rot.T, np.eye(3)))
            self.assertAlmostEqual(np.linalg.det(rot), 1.0)
            centre = self.lig.xyz.mean(axis=0)
            moved = cp.move(self.lig.xyz, centre, rot, np.array([1.0, -2, 0.5]))
            d0 = np.linalg.norm(self.lig.xyz[:, None] - self.lig.xyz[None], axis=2)
            d1 = np.linalg.norm(moved[:, None] - moved[None], axis=2)
            self.assertTrue(np.allclose(d0, d1))
            self.assertTrue(np.allclose(moved.mean(axis=0), centre + [1, -2, 0.5]))

    def test_slide_and_back_off(self):
        far = self.lig.xyz + [0, 40, 0]
        slid = cp.slide_into_contact(self.tree, far, np.array([0.0, -1, 0]))
        d = cp.closest(self.tree, slid)
        self.assertTrue(3.5 - 1e-9 <= d <= 4.0, d)
        clashing = self.lig.xyz - [0, 3.5, 0]
        out = cp.back_off(self.tree, clashing, np.array([0.0, 1, 0]), 3.0)
        self.assertGreaterEqual(cp.closest(self.tree, out), 3.0)

    def test_pose_file_as_read(self):
        text = self.rec.pdb(self.rec.xyz) + self.lig.pdb(self.lig.xyz + [0.5, 0, 0]) + "END\n"
        with tempfile.TemporaryDirectory() as tmp:
            path = Path(tmp) / "pose.pdb"
            path.write_text(text)
            st = gemmi.read_structure(str(path))
        self.assertEqual([c.name for c in st[0]], ["A", "B"], "colliding ligand chain renamed")
        self.assertEqual([len(c) for c in st[0]], [3, 2])
        ca = st[0]["B"][1]["CA"][0].pos
        self.assertAlmostEqual(ca.x, 10.5, places=3)
        self.assertAlmostEqual(ca.y, 4.5, places=3)
        self.assertEqual(st[0]["A"][0]["N"][0].element.name, "N")


class Case(unittest.TestCase):
    """One real case, a few poses: a near-native pose is near, a wrong one is
    far and clash-free, and the native row reads fnat 1, RMSD 0."""

    def test_small_run(self):
        folder = Path(__file__).resolve().parents[2] / ".." / "shared" / "data" / "complexes" / "antibody"
        if not (folder / "1MLC_r_b.pdb.gz").exists():
            self.skipTest("no complexes data beside the repository")
        with tempfile.TemporaryDirectory() as tmp:
            case, state, rows, native_contacts = cp.make_case(("1MLC", "b", folder, Path(tmp), 2, 1, 7))
            again = cp.make_case(("1MLC", "b", folder, Path(tmp) / "again", 2, 1, 7))[2]
            native = gemmi.read_structure(str(Path(tmp) / "1MLC_b" / "native.pdb"))
            wrong = gemmi.read_structure(str(Path(tmp) / "1MLC_b" / "wrong_00.pdb"))
        self.assertEqual([r[:5] for r in rows], [r[:5] for r in again], "fixed seed, same poses")
        by = {r[0]: r for r in rows}
        self.assertEqual(by["native"][2:5], (0.0, 1.0, native_contacts))
        for near in ("near_00", "near_01"):
            self.assertLess(by[near][2], 8.0)
        self.assertGreater(by["wrong_00"][2], 10.0)
        # The receptor is the same in every pose; the wrong pose clashes nowhere.
        def heavy(st, chains):
            return np.array([a.pos.tolist() for c in st[0] if c.name in chains for r in c for a in r])
        rec_chains = {c.name for c in cp.read(folder / "1MLC_r_b.pdb.gz")[0]}
        self.assertTrue(np.allclose(heavy(native, rec_chains), heavy(wrong, rec_chains)))
        lig = heavy(wrong, {c.name for c in wrong[0]} - rec_chains)
        self.assertGreaterEqual(cKDTree(heavy(wrong, rec_chains)).query(lig)[0].min(), cp.CLASH - 1e-3)


if __name__ == "__main__":
    unittest.main()
