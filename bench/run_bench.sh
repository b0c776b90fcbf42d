#!/usr/bin/env bash
# The import benchmark, in one command:
#   bench/run_bench.sh [--runs N] [--fmv-mib N] [--no-micro]
#
# Builds the release preset, makes a game-like folder (one large video under
# FMV, 300 small files under DATA, top-level entries the import passes over),
# masters it with genisoimage, wraps it into raw 2352-byte sectors with
# wrap_raw, then times in turn
#   A  quarrow install GAME.GOG --dest FRESH_FOLDER   (as a process)
#   B  raw_copy_baseline GAME.GOG OUT                  (user data of every sector to one file)
# N times each, alternately (A B, B A, ...), after one untimed run of each
# that is also checked for correct output. The image is read once before
# timing, so every timed run meets a warm page cache. Prints every run, the
# medians, their ratio and the peak memory (max RSS) of quarrow. Everything
# is made below a temporary folder that is removed at the end.
set -euo pipefail
export LC_ALL=C

runs=7
fmv_mib=400
micro=1
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --fmv-mib) fmv_mib=$2; shift 2 ;;
    --no-micro) micro=0; shift ;;
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
    *) echo "run_bench.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
for tool in genisoimage /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "run_bench.sh: $tool is needed" >&2; exit 1; }
done

echo "== building (cmake --workflow --preset release)"
cmake --workflow --preset release >/dev/null
bin=$top/build/release
quarrow=$bin/cli/quarrow
baseline=$bin/bench/raw_copy_baseline

work=$(mktemp -d "${TMPDIR:-/tmp}/quarrow-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== making the image in $work"
"$bin/bench/make_game_tree" "$work/tree" "$fmv_mib"
genisoimage -quiet -V QUARROW_BENCH -o "$work/plain.iso" "$work/tree"
"$bin/wrap_raw" "$work/plain.iso" "$work/GAME.GOG"
image=$work/GAME.GOG
image_bytes=$(stat -c %s "$image")
plain_bytes=$(stat -c %s "$work/plain.iso")
data_files=$(find "$work/tree/DATA" -type f | wc -l)
echo "raw image: $image_bytes bytes ($((image_bytes / 2352)) sectors); user data $plain_bytes bytes"
echo "tree: FMV $(du -sm "$work/tree/FMV" | cut -f1) MiB in $(find "$work/tree/FMV" -type f | wc -l) files," \
  "DATA $data_files files, $(du -sm "$work/tree/DATA" | cut -f1) MiB; skipped by the filter:" \
  "$(cd "$work/tree" && ls -d SETUP DRIVERS README.TXT SETUP.EXE AUTORUN.INF | tr '\n' ' ')"

# run_a / run_b: one run each; wall seconds to stdout, max RSS (KiB) to $2.
run_a() {
  rm -rf "$work/dest"
  mkdir "$work/dest"
  sync
  local t0=$EPOCHREALTIME
  /usr/bin/time -f %M -o "$1" "$quarrow" install "$image" --dest "$work/dest" >/dev/null
  local t1=$EPOCHREALTIME
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f\n", b - a }'
}
run_b() {
  rm -f "$work/out.bin"
  sync
  local t0=$EPOCHREALTIME
  /usr/bin/time -f %M -o "$1" "$baseline" "$image" "$work/out.bin"
  local t1=$EPOCHREALTIME
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f\n", b - a }'
}

echo "== warm-up: reading the image once, one untimed run of each, checking their output"
cat "$image" >/dev/null
run_a "$work/rss" >/dev/null
run_b "$work/rss" >/dev/null
[ "$(ls "$work/dest" | tr '\n' ' ')" = "DATA FMV " ] || { echo "quarrow wrote more than DATA and FMV" >&2; exit 1; }
diff -r "$work/tree/DATA" "$work/dest/DATA" >/dev/null || { echo "quarrow's DATA differs from the source" >&2; exit 1; }
diff -r "$work/tree/FMV" "$work/dest/FMV" >/dev/null || { echo "quarrow's FMV differs from the source" >&2; exit 1; }
cmp -s "$work/plain.iso" "$work/out.bin" || { echo "the baseline's output differs from the mastered image" >&2; exit 1; }
echo "output checked: quarrow's DATA and FMV equal the source tree; the baseline's output equals the mastered image"
rm -rf "$work/plain.iso" "$work/tree"

echo "== $runs timed runs of each, alternating, warm page cache"
printf '%4s  %10s  %10s  %7s  %12s\n' run quarrow_s baseline_s ratio quarrow_rss
: >"$work/a" ; : >"$work/b" ; : >"$work/ratios" ; : >"$work/rss_all"
for ((i = 1; i <= runs; i++)); do
  if ((i % 2 == 1)); then
    a=$(run_a "$work/rss_a"); b=$(run_b "$work/rss_b")
  else
    b=$(run_b "$work/rss_b"); a=$(run_a "$work/rss_a")
  fi
  rss=$(tail -n 1 "$work/rss_a")
  ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')
  echo "$a" >>"$work/a"; echo "$b" >>"$work/b"; echo "$ratio" >>"$work/ratios"; echo "$rss" >>"$work/rss_all"
  printf '%4d  %10s  %10s  %7s  %8.1f MiB\n' "$i" "$a" "$b" "$ratio" "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')"
done

median() { sort -g "$1" | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ma=$(median "$work/a"); mb=$(median "$work/b"); mr=$(median "$work/ratios")
rss_max=$(sort -g "$work/rss_all" | tail -n 1); rss_med=$(median "$work/rss_all")
echo "== result ($runs runs each, warm page cache, $(nproc) cores)"
awk -v a="$ma" -v b="$mb" -v r="$mr" -v bytes="$plain_bytes" 'BEGIN {
  printf "median quarrow install:    %.3f s  (%.0f MB/s of user data)\n", a, bytes / a / 1e6
  printf "median baseline raw copy:  %.3f s  (%.0f MB/s of user data)\n", b, bytes / b / 1e6
  printf "ratio of medians:          %.3f   (median of pairwise ratios %.3f; target at most 1.30)\n", a / b, r
}'
awk -v m="$rss_med" -v x="$rss_max" 'BEGIN {
  printf "peak memory of quarrow:    %.1f MiB median, %.1f MiB largest (max RSS; target under 32 MiB)\n", m / 1024, x / 1024 }'

if [ "$micro" = 1 ] && [ -x "$bin/bench/reader_microbench" ]; then
  echo "== reader microbenchmark (block reads against one seek and read per sector)"
  "$bin/bench/reader_microbench" --image-mib=64
fi
