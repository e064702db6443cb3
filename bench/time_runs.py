#!/usr/bin/env python3
"""Times whole runs of both scorers against the floor of reading their input.

Run in a folder holding qv.dat, scb.dat and data.dat:
    time_runs.py BUILD_DIR RUNS STRUCTURE.pdb...

Each round runs the floor (cat qv.dat scb.dat data.dat > /dev/null) and then
every program on every structure once, so that all of them meet the same
load on the machine. Prints, per command, the median and the best wall time
of its runs, the median CPU time (user + system), its ratio to the floor (the
median over the rounds of the run's wall time over the floor's of the same
round, which a machine whose load comes and goes disturbs least), and the
peak resident memory of the runs beside the size of the tables the program
holds.
"""
import os
import statistics
import subprocess
import sys

# Bytes of the tables each program holds: countptr (160 x 160 x 31 int32) and
# kbp (doubles) for both; numcount (20 x 20 x 2704 int32) for calQVSCB4, whose
# orientation potential is worked out from numcount as pairs read it.
DISTANCE_TABLES = 160 * 160 * 31 * (4 + 8)
ORIENTATION_COUNTS = 20 * 20 * 2704 * 4
TABLES = {"calQV": DISTANCE_TABLES, "calQVSCB4": DISTANCE_TABLES + ORIENTATION_COUNTS}


def run_once(launcher, argv):
    """Wall seconds, CPU seconds and peak memory (bytes) of one run, measured
    by the small launcher (a child forked from this Python process would
    count the interpreter's memory as its own)."""
    result = subprocess.run([launcher] + argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    lines = result.stdout.decode().splitlines()
    if result.returncode != 0 or not lines:
        sys.exit(f"{' '.join(argv)} failed with status {result.returncode}: {result.stderr.decode().strip()}")
    wall, cpu, peak = lines[-1].split()
    return float(wall), float(cpu), int(peak) * 1024


def describe(path):
    """(residues, atoms) of the ATOM records of the first model."""
    residues, atoms, last = 0, 0, None
    with open(path) as f:
        for line in f:
            if line.startswith("ENDMDL"):
                break
            if line.startswith("ATOM  "):
                atoms += 1
                key = line[21:27]
                if key != last:
                    residues += 1
                    last = key
    return residues, atoms


def main():
    build, runs, structures = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    launcher = os.path.join(build, "run_timed")
    # The launcher prints its figures last; the command's own output goes to /dev/null.
    floor_cmd = ["sh", "-c", "cat qv.dat scb.dat data.dat >/dev/null"]
    commands = [("floor", None, floor_cmd)]
    for path in structures:
        for program in ("calQV", "calQVSCB4"):
            commands.append((program, path, ["sh", "-c", f"exec {os.path.join(build, program)} {path} >/dev/null"]))
    samples = {i: [] for i in range(len(commands))}
    for i, (_, _, argv) in enumerate(commands):  # warm the page cache and the binaries
        run_once(launcher, argv)
    for _ in range(runs):
        for i, (_, _, argv) in enumerate(commands):
            samples[i].append(run_once(launcher, argv))

    def summary(i):
        walls = [s[0] for s in samples[i]]
        cpus = [s[1] for s in samples[i]]
        return (statistics.median(walls) * 1e3, min(walls) * 1e3, statistics.median(cpus) * 1e3,
                max(s[2] for s in samples[i]))

    floor_median, floor_best, floor_cpu, _ = summary(0)
    size = sum(os.path.getsize(f) for f in ("qv.dat", "scb.dat", "data.dat")) / 1e6
    print(f"floor: cat qv.dat scb.dat data.dat > /dev/null ({size:.1f} MB), {runs} runs: "
          f"median {floor_median:.1f} ms, best {floor_best:.1f} ms, CPU {floor_cpu:.1f} ms")
    print()
    header = ("structure", "residues", "atoms", "program", "median ms", "best ms", "CPU ms",
              "x floor", "peak MB", "peak/tables")
    rows = []
    for i in range(1, len(commands)):
        program, path, _ = commands[i]
        residues, atoms = describe(path)
        median, best, cpu, peak = summary(i)
        ratio = statistics.median(run[0] / floor[0] for run, floor in zip(samples[i], samples[0]))
        rows.append((os.path.basename(path), str(residues), str(atoms), program, f"{median:.1f}", f"{best:.1f}",
                     f"{cpu:.1f}", f"{ratio:.2f}", f"{peak / 1e6:.1f}", f"{peak / TABLES[program]:.2f}"))
    widths = [max(len(r[k]) for r in rows + [header]) for k in range(len(header))]
    for r in [header] + rows:
        print("  ".join(v.rjust(w) if k else v.ljust(w) for k, (v, w) in enumerate(zip(r, widths))))
    print()
    for program, tables in TABLES.items():
        print(f"tables held by {program}: {tables / 1e6:.1f} MB")


if __name__ == "__main__":
    main()
