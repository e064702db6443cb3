#!/usr/bin/env python3
"""Each scorer against reading its own tables, and qv report against qv profile.

    against_reading.py BUILD_DIR DATA_DIR RUNS [--report MODEL...] STRUCTURE...

Scorers: each program runs on each structure in both thread modes
(QV_SCORER_THREADS=1 and 2) beside the floor of reading its own count files,
calQVSCB4 against `cat qv.dat scb.dat > /dev/null` and calQV against `cat
data.dat > /dev/null` in DATA_DIR, all in one round, RUNS rounds. Printed per
command: the median CPU time (user + system) and wall time, and the median
over the rounds of the run's figure over its floor's in the same round, which
a machine whose load comes and goes disturbs least.

Report (with --report): per model, `qv profile` of the model against `qv
report` of that model alone, and `qv report` of all the models at once over
their number against the mean `qv profile` of one, the same way.

Every run is timed by BUILD_DIR/run_timed (wall, CPU, peak of the command
alone); the outputs go to /dev/null or a temporary folder.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

FLOORS = {"calQV": ("data.dat",), "calQVSCB4": ("qv.dat", "scb.dat")}


def run_once(launcher, argv, env=None):
    """(wall s, CPU s) of one run."""
    result = subprocess.run([launcher] + argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    lines = result.stdout.decode().splitlines()
    if result.returncode != 0 or not lines:
        sys.exit(f"{' '.join(argv)} failed with status {result.returncode}: {result.stderr.decode().strip()}")
    wall, cpu, _ = lines[-1].split()
    return float(wall), float(cpu)


def time_rounds(launcher, commands, runs):
    """commands: (name, argv, env); every one once per round, after one warm-up round."""
    samples = {name: [] for name, _, _ in commands}
    for name, argv, env in commands:
        run_once(launcher, argv, env)
    for _ in range(runs):
        for name, argv, env in commands:
            samples[name].append(run_once(launcher, argv, env))
    return samples


def medians(samples):
    return (statistics.median(s[1] for s in samples) * 1e3, statistics.median(s[0] for s in samples) * 1e3)


def ratios(samples, floor):
    """Medians over the rounds of CPU and wall over the floor's of the same round."""
    return (statistics.median(a[1] / b[1] for a, b in zip(samples, floor)),
            statistics.median(a[0] / b[0] for a, b in zip(samples, floor)))


def table(header, rows):
    widths = [max(len(r[k]) for r in rows + [header]) for k in range(len(header))]
    for r in [header] + rows:
        print("  ".join(v.rjust(w) if k else v.ljust(w) for k, (v, w) in enumerate(zip(r, widths))))


def count_atoms(path):
    with open(path, errors="replace") as f:
        return sum(1 for line in f if line.startswith("ATOM  "))


def scorers(build, data, runs, structures):
    launcher = os.path.join(build, "run_timed")
    commands = []
    for program, files in FLOORS.items():
        listed = " ".join(os.path.join(data, f) for f in files)
        commands.append((f"cat {program}", ["sh", "-c", f"exec cat {listed} >/dev/null"], None))
    for path in structures:
        for program in FLOORS:
            for threads in ("1", "2"):
                env = dict(os.environ, QV_SCORER_THREADS=threads)
                script = f"cd {data} && exec {os.path.join(build, program)} {os.path.abspath(path)} >/dev/null"
                commands.append((f"{program} {threads} {path}", ["sh", "-c", script], env))
    samples = time_rounds(launcher, commands, runs)
    print(f"scorers against the cat of their own tables, {runs} rounds; CPU and wall in ms (medians)")
    for program, files in FLOORS.items():
        cpu, wall = medians(samples[f"cat {program}"])
        size = sum(os.path.getsize(os.path.join(data, f)) for f in files) / 1e6
        print(f"  cat {' '.join(files)} ({size:.1f} MB): CPU {cpu:.1f}, wall {wall:.1f}")
    rows = []
    for path in structures:
        for program in FLOORS:
            for threads in ("1", "2"):
                s = samples[f"{program} {threads} {path}"]
                cpu, wall = medians(s)
                cpu_x, wall_x = ratios(s, samples[f"cat {program}"])
                rows.append((os.path.basename(path), str(count_atoms(path)), program, threads, f"{cpu:.1f}",
                             f"{wall:.1f}", f"{cpu_x:.2f}", f"{wall_x:.2f}"))
    table(("structure", "atoms", "program", "threads", "CPU", "wall", "CPU x cat", "wall x cat"), rows)


def report(build, data, runs, models):
    launcher = os.path.join(build, "run_timed")
    qv = os.path.join(build, "qv")
    out = tempfile.mkdtemp()
    try:
        page = os.path.join(out, "page.html")
        commands = []
        for m in models:
            commands.append((f"profile {m}", [qv, "profile", "--data", data, "-o", "/dev/null", m], None))
            commands.append((f"report {m}", [qv, "report", "-q", "-j", "1", "--data", data, "-o", page, m], None))
        commands.append(("report all", [qv, "report", "-q", "-j", "1", "--data", data, "-o", page] + models, None))
        samples = time_rounds(launcher, commands, runs)
    finally:
        shutil.rmtree(out)
    print(f"\nqv report against qv profile, one thread, {runs} rounds; CPU and wall in ms (medians)")
    rows = []
    for m in models:
        p, r = samples[f"profile {m}"], samples[f"report {m}"]
        cpu_x, wall_x = ratios(r, p)
        rows.append((os.path.basename(m), f"{medians(p)[0]:.1f}", f"{medians(r)[0]:.1f}", f"{cpu_x:.2f}",
                     f"{wall_x:.2f}"))
    # All models on one page, per model, against the mean profile of one in the same round.
    whole = samples["report all"]
    n = len(models)
    per_model = [(w / n, c / n) for w, c in whole]
    mean_profile = [(statistics.mean(samples[f"profile {m}"][k][0] for m in models),
                     statistics.mean(samples[f"profile {m}"][k][1] for m in models)) for k in range(runs)]
    cpu_x, wall_x = ratios(per_model, mean_profile)
    rows.append((f"all {n} on one page, per model", f"{medians(mean_profile)[0]:.1f}",
                 f"{medians(per_model)[0]:.1f}", f"{cpu_x:.2f}", f"{wall_x:.2f}"))
    table(("model", "profile CPU", "report CPU", "CPU x profile", "wall x profile"), rows)


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    build, data, runs = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), int(sys.argv[3])
    rest = sys.argv[4:]
    models = []
    if "--report" in rest:
        at = rest.index("--report")
        structures, models = rest[:at], rest[at + 1:]
    else:
        structures = rest
    print(f"machine: {os.cpu_count()} cores, load average {' '.join(open('/proc/loadavg').read().split()[:3])}")
    if structures:
        scorers(build, data, runs, structures)
    if models:
        report(build, data, runs, models)


if __name__ == "__main__":
    main()
