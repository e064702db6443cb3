#!/usr/bin/env bash
# Runs the Slurm recipe of examples/slurm/ (a job array of qv score shards, then
# their concatenation) on a one-node Slurm cluster started here for the run:
# munged, slurmctld and slurmd on localhost, their configuration, keys, state
# and logs in a temporary folder, all stopped at the end. The table it writes
# must be the one a single qv score run writes over the same files.
# Usage: slurm_recipe_check.sh BUILD_DIR SOURCE_DIR [TASKS] [FILES]
# FILES: how many structure files to make (40), or a file that lists the
# structure files to score instead (to time the recipe on real ones).
# Exits 77 (skipped) when Slurm or munge is not installed or not run as root
# (slurmd runs jobs as their owner).
set -u
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
tasks=${3:-4}
files=${4:-40}
for tool in munged mungekey slurmctld slurmd sbatch sinfo squeue scancel python3; do
  if ! command -v "$tool" >/dev/null && [ ! -x "/usr/sbin/$tool" ]; then
    echo "$tool not installed (Debian: slurm-wlm and munge): skipped"
    exit 77
  fi
done
if [ "$(id -u)" -ne 0 ]; then
  echo "slurmd must run as root: skipped"
  exit 77
fi
PATH="$build:$PATH:/usr/sbin"

work=$(mktemp -d)
chmod 755 "$work" # munged wants its socket's folder searchable by all
pids=()
stop() {
  squeue -h -o %i 2>/dev/null | xargs -r scancel 2>/dev/null
  for ((k = ${#pids[@]} - 1; k >= 0; k--)); do kill "${pids[k]}" 2>/dev/null && wait "${pids[k]}" 2>/dev/null; done
  rm -rf "$work"
}
trap stop EXIT
fail() {
  echo "FAILED: $*"
  tail -n 20 "$work"/log/* 2>/dev/null
  exit 1
}
# Waits up to $1 seconds for a command to succeed.
wait_for() {
  local seconds=$1
  shift
  for ((k = 0; k < seconds * 10; k++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
# Ubiquitin cut after ever more residues (each scores differently), a lone
# water (calQVSCB4 reads no atoms in it) and a missing file.
make_structures() {
  for ((k = 0; k < files; k++)); do
    awk -v last=$((10 + k * 66 / files)) '/^ATOM/ && substr($0, 23, 4) + 0 <= last' \
      "$source_dir/data/examples/1ubq.pdb" >"ubiquitin_$k.pdb"
    echo "$PWD/ubiquitin_$k.pdb"
  done >paths.txt
  echo "HETATM    1  O   HOH A   1       0.000   0.000   0.000  1.00  0.00" >water.pdb
  printf '%s\n' "$PWD/water.pdb" "$PWD/missing.pdb" >>paths.txt
}
node_idle() { [ "$(sinfo -h -n localhost -o %T)" = idle ]; }

mkdir -p "$work/log" "$work/state" "$work/spool" "$work/job"
# Two ports no other program holds now.
read -r ctld_port slurmd_port < <(python3 -c '
import socket
held = [socket.socket() for _ in range(2)]
for s in held: s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in held))')

mungekey -c -k "$work/munge.key" || fail "mungekey"
munged -F --key-file="$work/munge.key" --socket="$work/munge.sock" --pid-file="$work/munged.pid" \
  --seed-file="$work/munged.seed" --log-file="$work/log/munged.log" 2>>"$work/log/munged.out" &
pids+=($!)
wait_for 20 test -S "$work/munge.sock" || fail "munged did not start"

export SLURM_CONF="$work/slurm.conf"
cat >"$SLURM_CONF" <<CONF
ClusterName=qvcheck
SlurmctldHost=localhost
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$work/munge.sock
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SwitchType=switch/none
ReturnToService=2
SlurmdParameters=config_overrides
NodeName=localhost NodeAddr=127.0.0.1 CPUs=2 State=UNKNOWN
PartitionName=check Nodes=localhost Default=YES MaxTime=INFINITE State=UP
CONF
slurmctld -D -f "$SLURM_CONF" 2>>"$work/log/slurmctld.out" &
pids+=($!)
slurmd -D -N localhost -f "$SLURM_CONF" 2>>"$work/log/slurmd.out" &
pids+=($!)
wait_for 60 node_idle || fail "the node did not come up idle: $(sinfo -h -o '%T %E' 2>&1)"

cd "$work/job" || fail "no job folder"
if [ -f "$files" ]; then
  cp "$files" paths.txt
else
  make_structures
fi

export QV_DATA="$source_dir/data"
start=$(date +%s.%N)
timeout 600 "$source_dir/examples/slurm/submit.sh" paths.txt "$tasks" || fail "the recipe's jobs: $(cat ./*.log)"
end=$(date +%s.%N)
qv score -q -j 1 @paths.txt >single.tsv
leftover=$(ls scores.*.tsv 2>/dev/null) && fail "the shards were left beside the table: $leftover"
python3 - scores.tsv single.tsv "$tasks" "$start" "$end" <<'PY' || fail "the tables differ"
import csv, sys
def rows(name):
    with open(name, newline="") as f:
        return list(csv.reader(f, delimiter="\t", quoting=csv.QUOTE_NONE))
sharded, single = rows(sys.argv[1]), rows(sys.argv[2])
assert sharded[0] == single[0] and sharded[0][:2] == ["path", "model"], (sharded[0], single[0])
assert sharded[1:] == single[1:], "rows differ"
status = sharded[0].index("status")
assert any(r[status] == "ok" for r in sharded[1:]), "no structure scored"
print(f"{len(sharded) - 1} rows from {sys.argv[3]} Slurm tasks, the same as one qv score run; "
      f"submission to table {float(sys.argv[5]) - float(sys.argv[4]):.1f} s")
PY

# Shards that fail, are killed or are cut short: the recipe must return (not
# wait for ever), fail, leave no scores.tsv and name the shard in its message
# (a regular expression: the shard's name holds the job's id). Each case puts
# a qv first on PATH that spoils shard 2 of 3 as named, and runs the real one
# otherwise. A task killed after another run's shard of the same share and
# size was left under its name (job ids start again where a cluster's state is
# reset) must not pass either: other.txt names the same files by other paths
# (//a for /a, ./a for a).
real_qv=$(command -v qv)
sed -e 's|^/|//|' -e 's|^\([^/#]\)|./\1|' paths.txt >other.txt
mkdir -p spoiled
shard2='scores\.[0-9]+\.2\.tsv'
cases=(
  "no tables~QV_DATA=/nonexistent exec $real_qv \"\$@\"~shard 2 of 3: no $shard2"
  "killed by a signal~kill -9 \$PPID; sleep 10~shard 2 of 3: no $shard2"
  "failed write~exec $real_qv \"\$@\" >/dev/full~shard 2 of 3: no $shard2"
  "cut mid-row, status 1~$real_qv \"\$@\" | head -c 150; exit 1~shard 2 of 3: $shard2 does not end in a newline"
  "rows missing, status 0~$real_qv \"\$@\" | head -n 2~shard 2 of 3: $shard2 holds 1 rows where its share is"
  "another run's shard left, then killed~$real_qv score -q -j 1 --shard 2/3 @other.txt >scores.\$SLURM_ARRAY_JOB_ID.2.tsv; kill -9 \$PPID; sleep 10~shard 2 of 3: $shard2 holds other paths than its share"
)
for c in "${cases[@]}"; do
  IFS='~' read -r name spoil expected <<<"$c"
  printf '#!/bin/bash\ncase "$*" in *"--shard 2/3"*) %s; exit ;; esac\nexec %s "$@"\n' "$spoil" "$real_qv" >spoiled/qv
  chmod +x spoiled/qv
  echo stale >scores.tsv
  PATH="$PWD/spoiled:$PATH" timeout 300 "$source_dir/examples/slurm/submit.sh" paths.txt 3 >out.txt 2>err.txt
  status=$?
  [ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "$name: the recipe exited with $status: $(cat err.txt)"
  [ ! -e scores.tsv ] || fail "$name: scores.tsv left behind"
  grep -qE "$expected" err.txt || fail "$name: the message does not say '$expected': $(cat err.txt)"
  rm -f scores.*.tsv scores.*.tsv.part
done
echo "a failed, killed or cut shard, or another run's, fails the recipe, naming the shard"
