#!/usr/bin/env bash
# The import benchmark, in one command:
#   bench/run_bench.sh [--runs N] [--fmv-mib N] [--no-micro] [--folder-only] [--checks-only] [--status-only]
#                      [--formats-only] [--formats "nrg mds ecm"] [--checked-only] [--plain-only]
#                      [--chd-only] [--seed N] [--settle SECONDS]
#
# Builds the release preset, makes a game-like folder (one large video under
# FMV, 300 small files under DATA, top-level entries the import passes over),
# masters it with genisoimage, wraps it into raw 2352-byte sectors with
# wrap_raw, then compares in turn, on a warm page cache:
#
# The image import, every sector checked (the default)
#   A  quarrow install GAME.GOG --dest FRESH_FOLDER   (as a process)
#   B  raw_copy_baseline GAME.GOG OUT                  (user data of every sector to one file)
# and the same with both held to one processor (taskset -c 0)
# The plain image (the mastered ISO 9660 image, no codes), against 7-Zip
#   A  quarrow install plain.iso --dest FRESH_FOLDER
#   B  7zz x -oFRESH_FOLDER plain.iso                   (every file of the image)
# The sector checks, against the same baseline
#   A  quarrow install GAME.GOG --dest FRESH_FOLDER --verify
#   A  quarrow verify GAME.GOG
# The sector checks of an image damaged throughout (spoil_image: noise in
# every sector after its header), against verify of the sound image
#   A  quarrow verify DAMAGED.GOG
#   B  quarrow verify GAME.GOG
# The containers, each against the baseline of the same raw bytes
#   A  quarrow install GAME.GOG as it is, game.cue (a cue sheet naming it), game.img (a
#      CloneCD .ccd beside it), sectors with subchannel (2448 bytes), the
#      sectors behind a 1 MiB header, game.nrg (GAME.GOG's bytes and a Nero
#      chunk list), alcohol.mds (beside GAME.GOG as alcohol.mdf), and
#      game.bin.ecm (GAME.GOG packed by ECM; target 1.30, the rest 1.05)
#   B  files_copy_baseline with that sector size and start (for ECM, on the
#      unpacked GAME.GOG): the user data of each file of DATA and FMV to a
#      file of its own, from a list isoinfo makes of the mastered image
# CHD (where chdman is installed): GAME.GOG's cue sheet made a CHD by
# chdman createcd with its default codecs, against unpacking it first
#   A  quarrow install game.chd --dest FRESH_FOLDER      (target 1.50)
#   B  chdman extractcd -i game.chd -o out.cue, then quarrow install out.cue --dest FRESH_FOLDER
# and first, what writing the tree's files costs over writing one file:
#   A  files_copy_baseline GAME.GOG
#   B  raw_copy_baseline GAME.GOG
# The folder import (a mounted disc or a copy of one)
#   A  quarrow install FOLDER --dest FRESH_FOLDER
#   B  cp -r FOLDER/DATA FOLDER/FMV FRESH_FOLDER       (the same files, copied by cp)
# The status (bench/status_bench.sh), in a fake home where every source is
# found, the disc mounted in a mount namespace of its own where allowed
#   A  quarrow status, in a folder without DATA, and in the installed folder
#   B  quarrow --version                               (starting the program)
#
# N times each (the status 31 times at least), in pairs whose order (A B or
# B A) a seeded coin decides (--seed N, printed), after one untimed run of each
# that is also checked for correct output; the containers take turns within
# each of N rounds. A target counts as met when the 95 % interval of the
# median pairwise ratio lies at or below it. The sources are read once before
# timing, so every timed run meets a warm page cache. Prints every run, the
# medians, their ratio and the peak memory (max RSS) of quarrow. Everything
# is made below a temporary folder that is removed at the end.
# --folder-only skips the image: no mastering, only the folder comparison.
# --checks-only makes the image and times the two sector checks alone.
# --status-only makes the image and times the status alone.
# --checked-only makes the image and times the checked import alone, on every
# processor and on one; --plain-only times the plain image against 7-Zip alone.
# --formats-only makes the image and times the containers alone; --formats
# "raw nrg ecm" times only those (of raw cue ccd subchannel header nrg mds ecm).
# --chd-only makes the image and times the CHD pair alone.
# --settle 2.5 waits that long before each pair: on a virtual machine whose
# kernel reports freed memory to its host (free page reporting, about 2 s
# after the first large free), the run that next takes that memory stalls on
# the host's page faults; the wait lets the report fall between pairs, and
# the two runs of a pair (about 1 s) end before the next one.
set -euo pipefail
export LC_ALL=C

runs=7
seed=$(( $(date +%s) % 32768 ))
settle=0
fmv_mib=400
micro=1
image_part=1
import_part=1
checks_part=1
formats_part=1
chd_part=1
formats="raw cue ccd subchannel header nrg mds ecm"
folder_part=1
status_part=1
plain_part=1
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --fmv-mib) fmv_mib=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    --no-micro) micro=0; shift ;;
    --folder-only) image_part=0; checks_part=0; status_part=0; formats_part=0; chd_part=0; plain_part=0; micro=0; shift ;;
    --checks-only) import_part=0; folder_part=0; status_part=0; formats_part=0; chd_part=0; plain_part=0; micro=0; shift ;;
    --status-only) import_part=0; checks_part=0; folder_part=0; formats_part=0; chd_part=0; plain_part=0; micro=0; shift ;;
    --formats) formats=$2; shift 2 ;;
    --formats-only) import_part=0; checks_part=0; folder_part=0; status_part=0; chd_part=0; plain_part=0; micro=0; shift ;;
    --chd-only) import_part=0; checks_part=0; folder_part=0; status_part=0; formats_part=0; plain_part=0; micro=0; shift ;;
    --checked-only) checks_part=0; folder_part=0; status_part=0; formats_part=0; chd_part=0; plain_part=0; micro=0; shift ;;
    --plain-only) import_part=0; checks_part=0; folder_part=0; status_part=0; formats_part=0; chd_part=0; micro=0; shift ;;
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
    *) echo "run_bench.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
[ "$plain_part" = 0 ] || command -v 7zz >/dev/null || { echo "run_bench.sh: 7zz is needed (or leave the plain image out)" >&2; exit 1; }
for tool in genisoimage isoinfo; do
  command -v "$tool" >/dev/null || { echo "run_bench.sh: $tool is needed" >&2; exit 1; }
done

# The coin that orders each pair; the same seed gives the same orders.
RANDOM=$seed
echo "== the order of each pair's two runs is drawn with --seed $seed"
if [ "$settle" = 0 ] && [ -d /sys/module/page_reporting ]; then
  echo "== this kernel can report freed memory to its host: if runs stall, try --settle 2.5"
fi
echo "== building (cmake --workflow --preset release)"
cmake --workflow --preset release >/dev/null
bin=$top/build/release
quarrow=$bin/cli/quarrow
baseline=$bin/bench/raw_copy_baseline
files_baseline=$bin/bench/files_copy_baseline

work=$(mktemp -d "${TMPDIR:-/tmp}/quarrow-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== making the game folder in $work"
"$bin/bench/make_game_tree" "$work/tree" "$fmv_mib"

# timed COST_FILE COMMAND...: runs the command once after a sync, its output
# dropped, and writes "WALL CPU MAX_RSS" (seconds, seconds, KiB) to
# COST_FILE. time_run reads the CPU time (user + system) to the
# microsecond, fine enough to judge a 5 % target.
timed() {
  local cost=$1
  shift
  sync
  "$bin/bench/time_run" "$cost" "$@" || true
}
fresh() { rm -rf "$1" && mkdir "$1"; }

# lower_quartile FILE: the value a quarter of the way up the sorted runs.
lower_quartile() { sort -g "$1" | awk '{ v[NR] = $1 } END { print v[int((NR - 1) / 4) + 1] }'; }
# median_interval FILE: "LOW HIGH", a 95 % confidence interval of the median
# of the values, from their order alone (the sign test's ranks, by the
# normal approximation): no assumption about how the noise is spread.
median_interval() {
  sort -g "$1" | awk '{ v[NR] = $1 } END {
    k = int(NR / 2 - 0.98 * sqrt(NR)); if (k < 1) k = 1
    print v[k], v[NR - k + 1] }'
}
median() { sort -g "$1" | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# time_pair KEY ROUND RUN_A RUN_B: one timed run of each command, in an
# order a coin decides; their times, CPU times, ratios and A's peak memory
# are added to the files $work/KEY.*, and the pair printed.
# Not A B, B A in turn: on a virtual machine that hands freed memory back
# to its host a few seconds after it is freed, the run that next takes that
# memory stalls, and a fixed order of equal-length runs can fall into step
# with that delay and put nearly every stall on one of the two programs.
time_pair() {
  local key=$1 round=$2 fn_a=$3 fn_b=$4 a b cpu_a cpu_b rss ratio cpu_ratio
  local first=A
  sleep "$settle"
  if ((RANDOM % 2 == 1)); then
    "$fn_a" "$work/cost_a"; "$fn_b" "$work/cost_b"
  else
    first=B
    "$fn_b" "$work/cost_b"; "$fn_a" "$work/cost_a"
  fi
  read -r a cpu_a rss <"$work/cost_a"
  read -r b cpu_b _ <"$work/cost_b"
  ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')
  cpu_ratio=$(awk -v a="$cpu_a" -v b="$cpu_b" 'BEGIN { printf "%.3f", a / b }')
  echo "$a" >>"$work/$key.a"; echo "$b" >>"$work/$key.b"; echo "$ratio" >>"$work/$key.ratios"
  echo "$cpu_a" >>"$work/$key.cpu_a"; echo "$cpu_b" >>"$work/$key.cpu_b"; echo "$cpu_ratio" >>"$work/$key.cpu_ratios"
  echo "$rss" >>"$work/$key.rss"
  printf '%4d  %-10s  %5s  %10s  %10s  %7s  %9s  %8.1f MiB\n' "$round" "$key" "$first" "$a" "$b" "$ratio" "$cpu_ratio" \
    "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')"
}
pair_header() { printf '%4s  %-10s  %5s  %10s  %10s  %7s  %9s  %12s\n' run command first quarrow_s "${1}_s" ratio cpu_ratio quarrow_rss; }
forget_pairs() { rm -f "$work/$1".*; }

# summarize KEY TITLE NAME_A NAME_B BYTES TARGET: the pairs timed under KEY,
# their lower quartiles and medians, the ratio (against TARGET; "-" for
# none) and quarrow's peak memory.
summarize() {
  local key=$1 title=$2 name_a=$3 name_b=$4 bytes=$5 target=$6 n
  local ma mb mr mr_low mr_high qa qb rss_max rss_med least_a least_b cpu_a cpu_b cpu_r
  n=$(wc -l <"$work/$key.a")
  ma=$(median "$work/$key.a"); mb=$(median "$work/$key.b"); mr=$(median "$work/$key.ratios")
  qa=$(lower_quartile "$work/$key.a"); qb=$(lower_quartile "$work/$key.b")
  read -r mr_low mr_high < <(median_interval "$work/$key.ratios")
  least_a=$(sort -g "$work/$key.a" | head -n 1); least_b=$(sort -g "$work/$key.b" | head -n 1)
  cpu_a=$(median "$work/$key.cpu_a"); cpu_b=$(median "$work/$key.cpu_b"); cpu_r=$(median "$work/$key.cpu_ratios")
  rss_max=$(sort -g "$work/$key.rss" | tail -n 1); rss_med=$(median "$work/$key.rss")
  echo "== result, $title ($n runs each, warm page cache, $(nproc) cores)"
  awk -v a="$ma" -v b="$mb" -v bytes="$bytes" -v na="$name_a" -v nb="$name_b" 'BEGIN {
    printf "median %-20s %.3f s  (%.0f MB/s of user data)\n", na ":", a, bytes / a / 1e6
    printf "median %-20s %.3f s  (%.0f MB/s of user data)\n", nb ":", b, bytes / b / 1e6
    printf "ratio of medians:           %.3f\n", a / b
  }'
  # Stalls only ever add time and hit single runs at random (storage on a
  # shared machine; on a virtual machine, memory the host hands back, which
  # is charged as the run's own CPU time, so CPU time does not escape them).
  # A pair's ratio cancels the slow drift of the machine between pairs; the
  # median of many pairs, with how far the runs leave it uncertain, decides
  # the target: met when the whole interval lies at or below it.
  # Below 6 pairs even the lowest and highest ratio leave the median outside
  # them more often than 1 time in 20: too few to decide.
  awk -v a="$qa" -v b="$qb" -v r="$mr" -v lo="$mr_low" -v hi="$mr_high" -v t="$target" -v n="$n" 'BEGIN {
    printf "lower quartiles:            %.3f s against %.3f s, ratio %.3f\n", a, b, a / b
    printf "pairwise ratio, median:     %.3f, 95%% interval %.3f to %.3f", r, lo, hi
    if (t == "-") { print ""; exit }
    verdict = hi <= t ? "met" : (lo > t ? "NOT met" : "not decided by these runs")
    if (n < 6) verdict = "not decided by so few runs (at least 6)"
    printf "; target at most %s: %s\n", t, verdict
  }'
  # The same without the pairs in which either run stalled (took over 1.3
  # times its command's lower quartile): what the programs cost when the
  # machine leaves them alone. The verdict above stays with every pair.
  paste "$work/$key.a" "$work/$key.b" | awk -v qa="$qa" -v qb="$qb" '$1 <= 1.3 * qa && $2 <= 1.3 * qb { print $1 / $2 }' \
    >"$work/$key.calm"
  awk -v n="$n" -v calm="$(wc -l <"$work/$key.calm")" -v m="$(median "$work/$key.calm")" \
    -v range="$(median_interval "$work/$key.calm")" 'BEGIN {
    if (calm == 0) { printf "pairs without a stall:      none of %d\n", n; exit }
    split(range, r, " ")
    printf "pairs without a stall:      %d of %d, median %.3f, 95%% interval %.3f to %.3f\n", calm, n, m, r[1], r[2]
  }'
  awk -v a="$least_a" -v b="$least_b" -v ca="$cpu_a" -v cb="$cpu_b" -v cr="$cpu_r" 'BEGIN {
    printf "fastest runs:               %.3f s against %.3f s, ratio %.3f\n", a, b, a / b
    printf "median CPU time:            %.3f s against %.3f s, ratio %.3f (median of pairwise ratios %.3f)\n", ca, cb, ca / cb, cr
  }'
  awk -v m="$rss_med" -v x="$rss_max" 'BEGIN {
    printf "peak memory of quarrow:     %.1f MiB median, %.1f MiB largest (max RSS; target under 32 MiB)\n", m / 1024, x / 1024 }'
}

# compare TITLE NAME_A RUN_A NAME_B RUN_B BYTES [TARGET]: $runs pairs of two
# commands, then their summary (TARGET 1.30 unless given; "-" for none).
compare() {
  local title=$1 name_a=$2 fn_a=$3 name_b=$4 fn_b=$5 bytes=$6 target=${7:-1.30} i
  echo "== $title: $runs timed runs of each, alternating, warm page cache"
  forget_pairs pair
  pair_header "$name_b"
  for ((i = 1; i <= runs; i++)); do time_pair pair "$i" "$fn_a" "$fn_b"; done
  summarize pair "$title" "$name_a" "$name_b" "$bytes" "$target"
}

if [ "$image_part" = 1 ]; then
  echo "== making the image"
  genisoimage -quiet -V QUARROW_BENCH -o "$work/plain.iso" "$work/tree"
  "$bin/wrap_raw" "$work/plain.iso" "$work/GAME.GOG"
  image=$work/GAME.GOG
  if [ "$formats_part" = 1 ]; then
    # The same raw bytes in each container: the sheet and the .ccd name
    # GAME.GOG itself (the .img is a hard link to it).
    mkdir "$work/formats"
    printf 'FILE "GAME.GOG" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n' >"$work/game.cue"
    ln "$image" "$work/formats/game.img"
    printf '[CloneCD]\nVersion=3\n[Disc]\nSessions=1\n[TRACK 1]\nMODE=1\nINDEX 1=0\n' >"$work/formats/game.ccd"
    "$bin/wrap_raw" --subchannel "$work/plain.iso" "$work/formats/subchannel.bin"
    "$bin/wrap_raw" --header 1048576 "$work/plain.iso" "$work/formats/header.bin"
    "$bin/pack_container" nrg "$image" "$work/formats/game.nrg"
    "$bin/pack_container" mds "$image" "$work/formats/alcohol.mds"
    ln "$image" "$work/formats/alcohol.mdf"
    "$bin/pack_container" ecm "$image" "$work/formats/game.bin.ecm"
  fi
  image_bytes=$(stat -c %s "$image")
  plain_bytes=$(stat -c %s "$work/plain.iso")
  data_files=$(find "$work/tree/DATA" -type f | wc -l)
  echo "raw image: $image_bytes bytes ($((image_bytes / 2352)) sectors); user data $plain_bytes bytes"
  echo "tree: FMV $(du -sm "$work/tree/FMV" | cut -f1) MiB in $(find "$work/tree/FMV" -type f | wc -l) files," \
    "DATA $data_files files, $(du -sm "$work/tree/DATA" | cut -f1) MiB; skipped by the filter:" \
    "$(cd "$work/tree" && ls -d SETUP DRIVERS README.TXT SETUP.EXE AUTORUN.INF | tr '\n' ' ')"

  # The commands compared, one run each: what it cost to the file $1.
  run_a() {
    fresh "$work/dest"
    timed "$1" "$quarrow" install "$image" --dest "$work/dest"
  }
  run_verified() {
    fresh "$work/dest"
    timed "$1" "$quarrow" install "$image" --dest "$work/dest" --verify
  }
  run_verify() {
    timed "$1" "$quarrow" verify "$image"
  }
  run_b() {
    rm -f "$work/out.bin"
    timed "$1" "$baseline" "$image" "$work/out.bin"
  }
  run_a_one_core() {
    fresh "$work/dest"
    timed "$1" taskset -c 0 "$quarrow" install "$image" --dest "$work/dest"
  }
  run_b_one_core() {
    rm -f "$work/out.bin"
    timed "$1" taskset -c 0 "$baseline" "$image" "$work/out.bin"
  }
  run_plain() {
    fresh "$work/dest"
    timed "$1" "$quarrow" install "$work/plain.iso" --dest "$work/dest"
  }
  run_7zz() {
    fresh "$work/7zz"
    timed "$1" 7zz x -y -bso0 -bsp0 "-o$work/7zz" "$work/plain.iso"
  }

  echo "== warm-up: reading the image once, one untimed run of each, checking their output"
  cat "$image" >/dev/null
  run_a "$work/cost"
  run_b "$work/cost"
  [ "$(ls "$work/dest" | tr '\n' ' ')" = "DATA FMV " ] || { echo "quarrow wrote more than DATA and FMV" >&2; exit 1; }
  diff -r "$work/tree/DATA" "$work/dest/DATA" >/dev/null || { echo "quarrow's DATA differs from the source" >&2; exit 1; }
  diff -r "$work/tree/FMV" "$work/dest/FMV" >/dev/null || { echo "quarrow's FMV differs from the source" >&2; exit 1; }
  cmp -s "$work/plain.iso" "$work/out.bin" || { echo "the baseline's output differs from the mastered image" >&2; exit 1; }
  echo "output checked: quarrow's DATA and FMV equal the source tree; the baseline's output equals the mastered image"
  # The files under DATA and FMV, "FIRST_SECTOR SIZE PATH" a line, as
  # isoinfo (not quarrow) reads them from the mastered image.
  isoinfo -l -i "$work/plain.iso" | awk '
    /^Directory listing of / { dir = $4; sub(/^\//, "", dir); next }
    /^-/ && dir ~ /^(DATA|FMV)\// {
      sector = $0; sub(/.*\[ */, "", sector); sub(/ .*/, "", sector)
      name = $0; sub(/.*\] +/, "", name); sub(/;1 *$/, "", name)
      print sector, $5, dir name
    }' >"$work/files.txt"
  if [ "$plain_part" = 1 ]; then
    echo "== plain image warm-up: reading it once, one untimed run of each, checking their output"
    cat "$work/plain.iso" >/dev/null
    run_plain "$work/cost"
    run_7zz "$work/cost"
    for folder in DATA FMV; do
      diff -r "$work/tree/$folder" "$work/dest/$folder" >/dev/null || { echo "quarrow's $folder of the plain image differs" >&2; exit 1; }
      diff -r "$work/tree/$folder" "$work/7zz/$folder" >/dev/null || { echo "7zz's $folder differs from the source" >&2; exit 1; }
    done
    echo "output checked: quarrow's and 7zz's DATA and FMV equal the source tree (7zz writes the rest of the image too:" \
      "$(du -sk "$work/7zz" | cut -f1) KiB against $(du -sk "$work/dest" | cut -f1) KiB)"
    compare "plain image against 7-Zip" "quarrow install" run_plain "7zz x" run_7zz "$plain_bytes" 0.80
    rm -rf "$work/7zz"
  fi
  rm -f "$work/plain.iso"

  if [ "$import_part" = 1 ]; then
    compare "image import, every sector checked" "quarrow install" run_a baseline run_b "$plain_bytes" 1.05
    if command -v taskset >/dev/null; then
      compare "image import, every sector checked, both on one processor (taskset -c 0)" "quarrow install" \
        run_a_one_core baseline run_b_one_core "$plain_bytes" 1.25
    fi
  fi

  if [ "$checks_part" = 1 ]; then
    echo "== sector checks warm-up: one untimed run of each, checking their output"
    run_verified "$work/cost"
    diff -r "$work/tree/DATA" "$work/dest/DATA" >/dev/null || { echo "install --verify's DATA differs from the source" >&2; exit 1; }
    diff -r "$work/tree/FMV" "$work/dest/FMV" >/dev/null || { echo "install --verify's FMV differs from the source" >&2; exit 1; }
    "$quarrow" verify "$image" >"$work/verify.txt" || { cat "$work/verify.txt" >&2; echo "verify finds the image damaged" >&2; exit 1; }
    echo "output checked: install --verify's DATA and FMV equal the source tree; verify finds every sector intact"
    compare "install --verify" "install --verify" run_verified baseline run_b "$plain_bytes" 1.50
    compare "verify" "quarrow verify" run_verify baseline run_b "$plain_bytes" 1.50

    # Every sector of this copy is beyond mending: verify must give each up
    # quickly, not run it through every round of the parity.
    echo "== making the image damaged throughout"
    "$bin/bench/spoil_image" "$image" "$work/DAMAGED.GOG"
    cat "$work/DAMAGED.GOG" >/dev/null
    run_verify_damaged() {
      timed "$1" "$quarrow" verify "$work/DAMAGED.GOG"
    }
    status=0
    "$quarrow" verify "$work/DAMAGED.GOG" >"$work/verify.txt" || status=$?
    sectors=$((image_bytes / 2352))
    [ "$status" = 1 ] && grep -Eq "^Damaged: +$sectors\$" "$work/verify.txt" ||
      { cat "$work/verify.txt" >&2; echo "verify does not find every sector of the spoilt image damaged" >&2; exit 1; }
    echo "output checked: verify finds all $sectors sectors of the spoilt image damaged"
    compare "verify of an image damaged throughout" "verify damaged" run_verify_damaged "verify_sound" run_verify \
      "$plain_bytes" 5.00
  fi

  if [ "$status_part" = 1 ]; then
    "$top/bench/status_bench.sh" "$quarrow" "$image" "$work/status" $((runs > 31 ? runs : 31))
  fi

  if [ "$formats_part" = 1 ]; then
    # format_image: what quarrow is given; format_raw and format_args: the
    # baseline's file and its sector size and start.
    # stderr dropped: a track behind a header is reported there, once a run.
    run_format_a() {
      fresh "$work/dest"
      timed "$1" "$quarrow" install "$format_image" --dest "$work/dest" 2>/dev/null
    }
    run_format_b() {
      fresh "$work/out"
      # shellcheck disable=SC2086
      timed "$1" "$files_baseline" $format_args "$work/files.txt" "$format_raw" "$work/out"
    }
    run_one_file() {
      rm -f "$work/out.bin"
      timed "$1" "$baseline" "$image" "$work/out.bin"
    }
    run_files() {
      fresh "$work/out"
      timed "$1" "$files_baseline" "$work/files.txt" "$image" "$work/out"
    }
    echo "== files baseline warm-up: one untimed run, checking its output"
    run_files "$work/cost"
    diff -r "$work/tree/DATA" "$work/out/DATA" >/dev/null && diff -r "$work/tree/FMV" "$work/out/FMV" >/dev/null ||
      { echo "the files baseline's DATA and FMV differ from the source" >&2; exit 1; }
    echo "output checked: the files baseline's DATA and FMV equal the source tree ($(wc -l <"$work/files.txt") files)"
    # What creating the tree's files costs, for reading the figures below
    # against the one-file baseline of the sections above.
    compare "the tree's files against one file" "files baseline" run_files "one-file" run_one_file "$plain_bytes" -
    # use_format FORMAT: what quarrow is given (format_image), the baseline's
    # file and its sector size and start (format_raw, format_args), the
    # title and the target.
    use_format() {
      target=1.05
      case $1 in
        raw) format_image=$image; format_raw=$image; format_args=""; title="raw image, no container" ;;
        cue) format_image=$work/game.cue; format_raw=$image; format_args=""; title="cue sheet" ;;
        ccd) format_image=$work/formats/game.img; format_raw=$image; format_args=""; title="CloneCD .ccd/.img" ;;
        subchannel) format_image=$work/formats/subchannel.bin; format_raw=$format_image
          format_args="--sector-size 2448"; title="2448-byte sectors (subchannel)" ;;
        header) format_image=$work/formats/header.bin; format_raw=$format_image
          format_args="--start 1048576"; title="data track behind a 1 MiB header" ;;
        nrg) format_image=$work/formats/game.nrg; format_raw=$format_image; format_args=""; title="Nero .nrg" ;;
        mds) format_image=$work/formats/alcohol.mds; format_raw=$image; format_args=""; title="Alcohol .mds/.mdf" ;;
        # ECM rebuilds what it packed away: its baseline reads the raw bytes unpacked.
        ecm) format_image=$work/formats/game.bin.ecm; format_raw=$image; format_args=""; target=1.30
          title="ECM .bin.ecm (against the unpacked raw bytes)" ;;
        *) echo "run_bench.sh: unknown format $1" >&2; exit 2 ;;
      esac
    }
    for format in $formats; do
      use_format "$format"
      echo "== $title warm-up: reading it once, one untimed run of each, checking their output"
      cat "$format_raw" "$format_image" >/dev/null
      run_format_a "$work/cost"
      run_format_b "$work/cost"
      diff -r "$work/tree/DATA" "$work/dest/DATA" >/dev/null || { echo "$title: quarrow's DATA differs from the source" >&2; exit 1; }
      diff -r "$work/tree/FMV" "$work/dest/FMV" >/dev/null || { echo "$title: quarrow's FMV differs from the source" >&2; exit 1; }
      diff -r "$work/dest" "$work/out" >/dev/null || { echo "$title: the files baseline's output differs from quarrow's" >&2; exit 1; }
      forget_pairs "$format"
    done
    # The formats take turns within each round, in an order that moves on by
    # one each round, so that the machine's slow drift falls on all of them
    # alike instead of on whichever was timed last.
    read -r -a format_list <<<"$formats"
    echo "== the formats: $runs rounds, each a timed pair of every format, warm page cache"
    pair_header files_baseline
    for ((i = 1; i <= runs; i++)); do
      for ((j = 0; j < ${#format_list[@]}; j++)); do
        format=${format_list[$(((i + j) % ${#format_list[@]}))]}
        use_format "$format"
        time_pair "$format" "$i" run_format_a run_format_b
      done
    done
    for format in $formats; do
      use_format "$format"
      summarize "$format" "$title" "quarrow install" "files_baseline" "$plain_bytes" "$target"
    done
    rm -rf "$work/formats"
  fi
fi

if [ "$image_part" = 1 ] && [ "$chd_part" = 1 ]; then
  if ! command -v chdman >/dev/null; then
    echo "== CHD: chdman is not installed (mame-tools); skipped"
  else
    printf 'FILE "GAME.GOG" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n' >"$work/game.cue"
    chdman createcd -f -i "$work/game.cue" -o "$work/game.chd" >/dev/null 2>&1
    echo "CHD: $(stat -c %s "$work/game.chd") bytes ($(chdman info -i "$work/game.chd" | sed -n 's/^Compression: *//p'))"
    run_chd_a() {
      fresh "$work/dest"
      timed "$1" "$quarrow" install "$work/game.chd" --dest "$work/dest"
    }
    run_chd_b() {
      fresh "$work/dest_b"
      rm -f "$work/unpacked.cue" "$work/unpacked.bin"
      timed "$1" sh -c '"$1" extractcd -f -i "$2" -o "$3" >/dev/null 2>&1 && "$4" install "$3" --dest "$5" >/dev/null' \
        sh "$(command -v chdman)" "$work/game.chd" "$work/unpacked.cue" "$quarrow" "$work/dest_b"
    }
    echo "== CHD warm-up: reading it once, one untimed run of each, checking their output"
    cat "$work/game.chd" >/dev/null
    run_chd_a "$work/cost"
    run_chd_b "$work/cost"
    diff -r "$work/tree/DATA" "$work/dest/DATA" >/dev/null || { echo "CHD: quarrow's DATA differs from the source" >&2; exit 1; }
    diff -r "$work/tree/FMV" "$work/dest/FMV" >/dev/null || { echo "CHD: quarrow's FMV differs from the source" >&2; exit 1; }
    diff -r "$work/dest" "$work/dest_b" >/dev/null || { echo "CHD: the unpack-first import differs from quarrow's" >&2; exit 1; }
    compare "CHD (default codecs) against chdman extractcd and a cue import" "quarrow install" run_chd_a \
      "extractcd+cue" run_chd_b "$plain_bytes" 1.50
    rm -f "$work/game.chd" "$work/unpacked.cue" "$work/unpacked.bin"
  fi
fi

if [ "$folder_part" = 1 ]; then
  # The folder import: the tree the image was mastered from stands for a
  # mounted disc.
  run_folder_a() {
    fresh "$work/dest"
    timed "$1" "$quarrow" install "$work/tree" --dest "$work/dest"
  }
  run_folder_b() {
    fresh "$work/cp"
    timed "$1" cp -r "$work/tree/DATA" "$work/tree/FMV" "$work/cp/"
  }

  echo "== folder import warm-up: reading the folder once, one untimed run of each, checking their output"
  find "$work/tree" -type f -exec cat {} + >/dev/null
  run_folder_a "$work/cost"
  run_folder_b "$work/cost"
  [ "$(ls "$work/dest" | tr '\n' ' ')" = "DATA FMV " ] || { echo "quarrow wrote more than DATA and FMV" >&2; exit 1; }
  diff -r "$work/tree/DATA" "$work/dest/DATA" >/dev/null || { echo "quarrow's DATA differs from the folder's" >&2; exit 1; }
  diff -r "$work/tree/FMV" "$work/dest/FMV" >/dev/null || { echo "quarrow's FMV differs from the folder's" >&2; exit 1; }
  diff -r "$work/cp" "$work/dest" >/dev/null || { echo "cp's copy differs from quarrow's" >&2; exit 1; }
  folder_bytes=$(find "$work/tree/DATA" "$work/tree/FMV" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
  echo "output checked: quarrow's DATA and FMV equal the folder's and cp's copy ($folder_bytes bytes in" \
    "$(find "$work/tree/DATA" "$work/tree/FMV" -type f | wc -l) files)"
  rm -rf "$work/cp"

  compare "folder import" "quarrow install" run_folder_a "cp -r" run_folder_b "$folder_bytes"
fi

if [ "$micro" = 1 ] && [ -x "$bin/bench/reader_microbench" ]; then
  echo "== reader microbenchmark (block reads against one seek and read per sector)"
  "$bin/bench/reader_microbench" --image-mib=64
fi
