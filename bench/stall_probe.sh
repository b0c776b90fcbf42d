#!/usr/bin/env bash
# Whether the stalls that run_bench.sh meets are the machine handing freed
# memory back to its host (free page reporting of the virtio balloon):
#   bench/stall_probe.sh IMAGE FILE_LIST [PAIRS] [SEED] [PAUSE]
#
# Times `quarrow install IMAGE` against `files_copy_baseline FILE_LIST IMAGE`
# as run_bench.sh does (a fresh folder, sync, time_run; each pair's order by a
# seeded coin), PAIRS pairs (default 40), and prints every run with the
# reporting passes that began between the start of its set-up and its end,
# then how many stalled runs (over 1.3 times their program's lower quartile)
# had such a pass. With PAUSE (seconds), each pair waits that long first, as
# run_bench.sh --settle does, so that a pass the last pair set off falls in
# the pause.
# Needs a kernel that counts its passes in
# /sys/module/page_reporting/parameters/passes, and the release build.
# FILE_LIST is run_bench.sh's list ("LBA SIZE PATH" a line).
set -euo pipefail
export LC_ALL=C

[ $# -ge 2 ] || { echo "usage: bench/stall_probe.sh IMAGE FILE_LIST [PAIRS] [SEED] [PAUSE]" >&2; exit 2; }
image=$(realpath "$1")
list=$(realpath "$2")
pairs=${3:-40}
RANDOM=${4:-1}
pause=${5:-0}
reporting=/sys/module/page_reporting/parameters
[ -r "$reporting/passes" ] || { echo "stall_probe.sh: this kernel does not count its reporting passes ($reporting/passes)" >&2; exit 1; }

top=$(cd "$(dirname "$0")/.." && pwd)
bin=$top/build/release
work=$(mktemp -d /tmp/quarrow-stall-probe.XXXXXX)
trap 'rm -rf "$work"' EXIT
cat "$image" >/dev/null

passes() { cat "$reporting/passes"; }
# timed NAME COMMAND...: one run after a fresh output folder and a sync;
# prints NAME, the run's seconds and the passes begun meanwhile.
timed() {
  local name=$1 before wall
  shift
  before=$(passes)
  rm -rf "$work/out" && mkdir "$work/out" && sync
  "$bin/bench/time_run" "$work/cost" "$@" >/dev/null 2>&1
  read -r wall _ <"$work/cost"
  echo "$name $wall $(($(passes) - before))" | tee -a "$work/runs"
}
run_quarrow() { timed quarrow "$bin/cli/quarrow" install "$image" --dest "$work/out"; }
run_baseline() { timed baseline "$bin/bench/files_copy_baseline" "$list" "$image" "$work/out"; }

for ((i = 1; i <= pairs; i++)); do
  sleep "$pause"
  if ((RANDOM % 2 == 1)); then run_quarrow; run_baseline; else run_baseline; run_quarrow; fi
done

for name in quarrow baseline; do
  q=$(awk -v n="$name" '$1 == n { print $2 }' "$work/runs" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR - 1) / 4) + 1] }')
  awk -v n="$name" -v q="$q" '$1 == n {
      runs++; if ($3 > 0) passes++
      if ($2 > 1.3 * q) { stalls++; if ($3 > 0) with++ }
    }
    END { printf "%-8s %d runs, lower quartile %.3f s, %d stalled (%d of them with a pass), %d with a pass\n",
      n, runs, q, stalls, with, passes }' "$work/runs"
done
