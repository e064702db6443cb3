#!/usr/bin/env python3
"""Writes a large assembly for the benchmark: copies of one chain's ATOM
records placed side by side on a cubic lattice, 4 A apart, until it holds at
least the asked number of atoms. Each copy gets its own chain letter; residue
numbers repeat from copy to copy, as in a real homo-oligomer.

Usage: make_assembly.py SOURCE.pdb[.gz] OUTPUT.pdb ATOMS
"""
import gzip
import sys


def main():
    source, output, wanted = sys.argv[1], sys.argv[2], int(sys.argv[3])
    opener = gzip.open if source.endswith(".gz") else open
    with opener(source, "rt") as f:
        atoms = [line.rstrip("\r\n") for line in f if line.startswith("ATOM  ")]
    if not atoms:
        sys.exit(f"{source}: no ATOM records")
    xyz = [(float(a[30:38]), float(a[38:46]), float(a[46:54])) for a in atoms]
    low = [min(c[k] for c in xyz) for k in range(3)]
    step = [max(c[k] for c in xyz) - low[k] + 4.0 for k in range(3)]
    copies = -(-wanted // len(atoms))
    side = 1
    while side**3 < copies:
        side += 1
    chains = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
    if copies > len(chains):
        sys.exit("too many copies for one-letter chain names")
    serial = 0
    with open(output, "w") as out:
        for copy in range(copies):
            cell = (copy % side, copy // side % side, copy // (side * side))
            for line, c in zip(atoms, xyz):
                serial += 1
                moved = [c[k] - low[k] + cell[k] * step[k] for k in range(3)]
                out.write("%s%5d%s%s%s%8.3f%8.3f%8.3f%s\n" % (
                    line[:6], serial % 100000, line[11:21], chains[copy], line[22:30],
                    moved[0], moved[1], moved[2], line[54:]))
            out.write("TER\n")
        out.write("END\n")


if __name__ == "__main__":
    main()
