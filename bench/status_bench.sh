#!/usr/bin/env bash
# The status benchmark, run by run_bench.sh (or alone):
#   bench/status_bench.sh QUARROW IMAGE WORK RUNS
#
# Lays out a fake home in WORK/home as a player's machine holds it: Steam
# with three libraries (the image in the third), Heroic listing other games,
# two Wine prefixes (the GOG client's entry for the game in the second), and
# a game disc mounted below /media (or /mnt) in a mount namespace of its
# own (unshare -rm), where the machine allows one. Every source is then
# found only after the places before it are searched. In it, it times
# alternately, RUNS times each:
#
#   quarrow --version                      the baseline: starting the program
#   quarrow status in an empty folder      the three sources
#   quarrow status in a complete folder    the same and the destination,
#                                          compared with the GOG image
#
# and prints the medians, the status against the baseline and what the
# destination adds (complete folder less empty folder).
set -euo pipefail
export LC_ALL=C

if [ "${1:-}" = --inside ]; then
  shift
  quarrow=$1 work=$2 runs=$3 mount_parent=$4
  if [ -n "$mount_parent" ]; then
    mount -t tmpfs tmpfs "$mount_parent"
    mkdir "$mount_parent/TR1"
    mount --bind "$work/disc" "$mount_parent/TR1"
  fi
  export HOME=$work/home USER=quarrow-bench
  unset XDG_CONFIG_HOME XDG_DATA_HOME WINEPREFIX

  # The sources status reports, checked once.
  "$quarrow" status --dest "$work/complete" >"$work/status.txt"
  cat "$work/status.txt"
  grep -q '^GOG    Ready to import  .*/drive_c/GOG Games/Tomb Raider/GAME.GOG$' "$work/status.txt" ||
    { echo "status_bench.sh: the GOG image in the second prefix was not found" >&2; exit 1; }
  grep -q '^Steam  Ready to import  .*/lib3/steamapps/common/Tomb Raider (I)/GAME.GOG$' "$work/status.txt" ||
    { echo "status_bench.sh: the image in the third Steam library was not found" >&2; exit 1; }
  if [ -n "$mount_parent" ]; then
    grep -q "^CD     Ready to import  $mount_parent/TR1" "$work/status.txt" ||
      { echo "status_bench.sh: the mounted disc was not found" >&2; exit 1; }
  fi
  grep -q '^Folder Complete ' "$work/status.txt" ||
    { echo "status_bench.sh: the installed folder is not found complete" >&2; exit 1; }

  mkdir -p "$work/empty"
  one() { # FOLDER ARGS...: wall seconds of one run in FOLDER
    local folder=$1
    shift
    local t0 t1
    t0=$EPOCHREALTIME
    (cd "$folder" && "$quarrow" "$@" >/dev/null)
    t1=$EPOCHREALTIME
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.5f\n", b - a }'
  }
  : >"$work/v"; : >"$work/e"; : >"$work/c"
  for ((i = 0; i < runs; i++)); do
    if ((i % 2 == 0)); then
      one "$work/empty" --version >>"$work/v"; one "$work/empty" status >>"$work/e"; one "$work/complete" status >>"$work/c"
    else
      one "$work/complete" status >>"$work/c"; one "$work/empty" status >>"$work/e"; one "$work/empty" --version >>"$work/v"
    fi
  done
  median() { sort -g "$1" | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
  v=$(median "$work/v"); e=$(median "$work/e"); c=$(median "$work/c")
  echo "== result, status ($runs runs each, alternating, $(nproc) cores)"
  awk -v v="$v" -v e="$e" -v c="$c" 'BEGIN {
    printf "median quarrow --version:             %6.1f ms  (the baseline: starting the program)\n", v * 1000
    printf "median status, folder without DATA:   %6.1f ms  (%.2f times the baseline)\n", e * 1000, e / v
    printf "median status, complete folder:       %6.1f ms  (%.2f times the baseline; target under 100 ms)\n", c * 1000, c / v
    printf "the destination adds:                 %6.1f ms  (complete folder less empty; target under 50 ms)\n", (c - e) * 1000
  }'
  exit 0
fi

quarrow=$1 image=$2 work=$3 runs=${4:-31}
home=$work/home
mkdir -p "$home"

# Steam: its own folder, the SD card and a second drive; the game in the third.
steam=$home/.local/share/Steam
mkdir -p "$steam/steamapps" "$home/.steam" "$work/lib2/steamapps/common" "$work/lib3/steamapps/common/Tomb Raider (I)"
ln -sfn ../.local/share/Steam "$home/.steam/steam"
ln -sfn ../.local/share/Steam "$home/.steam/root"
{
  printf '"libraryfolders"\n{\n'
  n=0
  for lib in "$steam" "$work/lib2" "$work/lib3"; do
    printf '\t"%d"\n\t{\n\t\t"path"\t\t"%s"\n\t\t"apps"\n\t\t{\n\t\t\t"%d"\t\t"1000"\n\t\t}\n\t}\n' "$n" "$lib" $((220 + n))
    n=$((n + 1))
  done
  printf '}\n'
} >"$steam/steamapps/libraryfolders.vdf"
for lib in "$steam" "$work/lib2"; do
  for game in "Half-Life 2" "Portal" "Quake"; do mkdir -p "$lib/steamapps/common/$game"; done
done
ln -sfn "$image" "$work/lib3/steamapps/common/Tomb Raider (I)/GAME.GOG"

# Heroic, with other GOG games installed.
mkdir -p "$home/.config/heroic/gog_store"
{
  printf '{"installed": ['
  for i in 1 2 3 4 5; do
    [ "$i" = 1 ] || printf ', '
    printf '{"platform": "windows", "appName": "%d", "install_path": "%s/Games/Heroic/Game %d", "version": "1.0"}' \
      $((1400000000 + i)) "$home" "$i"
  done
  printf ']}\n'
} >"$home/.config/heroic/gog_store/installed.json"

# Two Wine prefixes with registries of a few MiB; the second has the GOG
# client's entry for the game.
system_reg() { # FILE [GAME_PATH]
  {
    printf 'WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n'
    awk 'BEGIN { for (i = 0; i < 12000; i++) {
      printf "[Software\\\\Classes\\\\CLSID\\\\{%08X-0000-0000-C000-000000000046}] 1700000000\n#time=1da1b2c3d4e5f60\n@=\"Component %d\"\n\"ThreadingModel\"=\"Both\"\n\n", i, i } }'
    if [ -n "${2:-}" ]; then
      printf '[Software\\\\Wow6432Node\\\\GOG.com\\\\Games\\\\1207663463] 1700000000\n#time=1da1b2c3d4e5f60\n"path"="%s"\n\n' "$2"
    fi
  } >"$1"
}
mkdir -p "$home/.wine/drive_c"
system_reg "$home/.wine/system.reg"
velmarc_prefix=$home/Games/Heroic/Prefixes/default/Velmarc
mkdir -p "$velmarc_prefix/drive_c/GOG Games/Tomb Raider"
system_reg "$velmarc_prefix/system.reg" 'C:\\GOG Games\\Tomb Raider'
ln -sfn "$image" "$velmarc_prefix/drive_c/GOG Games/Tomb Raider/GAME.GOG"

# The disc that is mounted, and the folder the image's files are installed in.
mkdir -p "$work/disc/DATA" "$work/disc/FMV"
printf 'credits' >"$work/disc/DATA/CRED1.PCX"
rm -rf "$work/complete"
mkdir -p "$work/complete"
"$quarrow" install "$image" --dest "$work/complete" >/dev/null

mount_parent=
for candidate in /media /mnt; do
  if unshare -rm mount -t tmpfs tmpfs "$candidate" 2>/dev/null; then mount_parent=$candidate; break; fi
done
self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
if [ -n "$mount_parent" ]; then
  echo "== status: a fake home with Steam (three libraries), Heroic, two Wine prefixes and a disc mounted at $mount_parent/TR1"
  unshare -rm "$self" --inside "$quarrow" "$work" "$runs" "$mount_parent"
else
  echo "== status: a fake home with Steam (three libraries), Heroic and two Wine prefixes (no mount namespace here: no disc)"
  "$self" --inside "$quarrow" "$work" "$runs" ""
fi
