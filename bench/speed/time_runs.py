#!/usr/bin/env python3
"""Times whole runs of both scorers against the floor of reading their own input.

Run in a folder holding qv.dat, scb.dat and data.dat:
    time_runs.py BUILD_DIR RUNS STRUCTURE.pdb...

Each program is held against reading the tables it reads itself: calQVSCB4
against `cat qv.dat scb.dat > /dev/null`, calQV against `cat data.dat >
/dev/null`. Each round runs both floors and then every program on every
structure once, so that all of them meet the same load on the machine.
Prints, per command, the median and the best wall time of its runs, the
median CPU time (user + system), its wall and CPU ratios to its floor (the
median over the rounds of the run's time over the floor's of the same round,
which a machine whose load comes and goes disturbs least), and the peak
resident memory of the runs beside the size of the tables the program holds.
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
# The count files each program reads.
INPUTS = {"calQV": ("data.dat",), "calQVSCB4": ("qv.dat", "scb.dat")}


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
    commands = [(f"floor of {program}", None, ["sh", "-c", f"cat {' '.join(files)} >/dev/null"])
                for program, files in INPUTS.items()]
    floor_of = {program: i for i, program in enumerate(INPUTS)}
    for path in structures:
        for program in INPUTS:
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

    def ratio(i, floor, k):
        """Median over the rounds of the run's figure k (0 wall, 1 CPU) over the floor's."""
        return statistics.median(run[k] / base[k] for run, base in zip(samples[i], samples[floor]))

    for program, files in INPUTS.items():
        median, best, cpu, _ = summary(floor_of[program])
        size = sum(os.path.getsize(f) for f in files) / 1e6
        print(f"floor of {program}: cat {' '.join(files)} > /dev/null ({size:.1f} MB), {runs} runs: "
              f"median {median:.1f} ms, best {best:.1f} ms, CPU {cpu:.1f} ms")
    print()
    header = ("structure", "residues", "atoms", "program", "median ms", "best ms", "CPU ms",
              "wall x floor", "CPU x floor", "peak MB", "peak/tables")
    rows = []
    for i in range(len(INPUTS), len(commands)):
        program, path, _ = commands[i]
        residues, atoms = describe(path)
        median, best, cpu, peak = summary(i)
        floor = floor_of[program]
        rows.append((os.path.basename(path), str(residues), str(atoms), program, f"{median:.1f}", f"{best:.1f}",
                     f"{cpu:.1f}", f"{ratio(i, floor, 0):.2f}", f"{ratio(i, floor, 1):.2f}",
                     f"{peak / 1e6:.1f}", f"{peak / TABLES[program]:.2f}"))
    widths = [max(len(r[k]) for r in rows + [header]) for k in range(len(header))]
    for r in [header] + rows:
        print("  ".join(v.rjust(w) if k else v.ljust(w) for k, (v, w) in enumerate(zip(r, widths))))
    print()
    for program, tables in TABLES.items():
        print(f"tables held by {program}: {tables / 1e6:.1f} MB")


if __name__ == "__main__":
    main()
