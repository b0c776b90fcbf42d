#!/usr/bin/env bash
# The status benchmark, run by run_bench.sh (or alone):
#   bench/status_bench.sh QUARROW IMAGE WORK RUNS
#
# Lays out a fake home in WORK/home as a player's machine holds it, with
# every launcher the search knows present: Steam with three libraries,
# Heroic listing other games, two Wine prefixes of a few MiB, Lutris (its
# pga.db, where sqlite3 is installed, and game folders of other GOG games),
# minigalaxy, two Bottles bottles, CrossOver and Whisky bottles, and
# PROTON_PREFIXES fresh Proton prefixes (30 unless set; a fresh system.reg
# is 2.8 MiB). The GOG client's entry for the game is in the last Proton
# prefix and the Steam image in the Windows Steam of a CrossOver bottle,
# both the last places their rows look in; a game disc is mounted below
# /media (or /mnt) in a mount namespace of its own (unshare -rm), where the
# machine allows one. Every source is then found only after all the places
# before it are searched. In it, it times alternately, RUNS times each:
#
#   quarrow --version                      the baseline: starting the program
#   quarrow status in an empty folder      the three sources
#   quarrow status in a complete folder    the same and the destination,
#                                          compared with the GOG image
#
# and prints the medians, the fastest runs, the mean CPU time (user +
# system), the status against the baseline and what the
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
  grep -q '^GOG    Ready to import  .*/compatdata/3999999999/pfx/dosdevices/c:/GOG Games/Tomb Raider/GAME.GOG$' "$work/status.txt" ||
    { echo "status_bench.sh: the GOG image in the last Proton prefix was not found" >&2; exit 1; }
  grep -q '^Steam  Ready to import  .*/Bottles/Steam/drive_c/Program Files (x86)/Steam/steamapps/common/Tomb Raider (I)/GAME.GOG$' "$work/status.txt" ||
    { echo "status_bench.sh: the image in the CrossOver bottle's Steam was not found" >&2; exit 1; }
  if [ -n "$mount_parent" ]; then
    grep -q "^CD     Ready to import  $mount_parent/TR1" "$work/status.txt" ||
      { echo "status_bench.sh: the mounted disc was not found" >&2; exit 1; }
  fi
  grep -q '^Folder Complete ' "$work/status.txt" ||
    { echo "status_bench.sh: the installed folder is not found complete" >&2; exit 1; }

  mkdir -p "$work/empty"
  one() { # NAME FOLDER ARGS...: wall seconds of one run in FOLDER to $work/NAME, CPU seconds to $work/NAME.cpu
    local name=$1 folder=$2
    shift 2
    local t0 t1
    t0=$EPOCHREALTIME
    (cd "$folder" && TIMEFORMAT='%3U %3S' && { time "$quarrow" "$@" >/dev/null; } 2>"$work/cpu")
    t1=$EPOCHREALTIME
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.5f\n", b - a }' >>"$work/$name"
    awk '{ print $1 + $2 }' "$work/cpu" >>"$work/$name.cpu"
  }
  for name in v e c; do : >"$work/$name"; : >"$work/$name.cpu"; done
  for ((i = 0; i < runs; i++)); do
    if ((i % 2 == 0)); then
      one v "$work/empty" --version; one e "$work/empty" status; one c "$work/complete" status
    else
      one c "$work/complete" status; one e "$work/empty" status; one v "$work/empty" --version
    fi
  done
  median() { sort -g "$1" | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
  least() { sort -g "$1" | head -n 1; }
  v=$(median "$work/v"); e=$(median "$work/e"); c=$(median "$work/c")
  vl=$(least "$work/v"); el=$(least "$work/e"); cl=$(least "$work/c")
  # The kernel counts CPU time in ticks: a mean of many runs, not a median.
  mean() { awk '{ s += $1 } END { print s / NR }' "$1"; }
  vc=$(mean "$work/v.cpu"); ec=$(mean "$work/e.cpu"); cc=$(mean "$work/c.cpu")
  echo "== result, status ($runs runs each, alternating, $(nproc) cores, load average $(cut -d ' ' -f 1 /proc/loadavg))"
  # On a busy machine the wall time is mostly waiting for a core; the
  # fastest runs and the CPU time (user + system) show the program's own.
  awk -v v="$v" -v e="$e" -v c="$c" -v vl="$vl" -v el="$el" -v cl="$cl" -v vc="$vc" -v ec="$ec" -v cc="$cc" 'BEGIN {
    f = "%-36s %8.1f %8.1f %8.1f  %s\n"
    printf "%-36s %8s %8s %8s\n", "milliseconds", "median", "fastest", "mean CPU"
    printf f, "quarrow --version", v * 1000, vl * 1000, vc * 1000, "the baseline: starting the program"
    printf f, "quarrow status, folder without DATA", e * 1000, el * 1000, ec * 1000, "the sources alone"
    printf f, "quarrow status, complete folder", c * 1000, cl * 1000, cc * 1000, "target under 100 ms"
    printf f, "the destination adds", (c - e) * 1000, (cl - el) * 1000, (cc - ec) * 1000, "target under 50 ms"
    printf "status against the baseline: %.2f times (medians), %.2f times (fastest runs)\n", c / v, cl / vl
  }'
  exit 0
fi

quarrow=$(realpath "$1") image=$(realpath "$2") work=$(realpath -m "$3") runs=${4:-31}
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
prefix() { # FOLDER: a prefix's C: drive as Wine makes it
  mkdir -p "$1/drive_c/windows" "$1/dosdevices"
  ln -sfn ../drive_c "$1/dosdevices/c:"
}
prefix "$home/.wine"
system_reg "$home/.wine/system.reg"
velmarc_prefix=$home/Games/Heroic/Prefixes/default/Velmarc
prefix "$velmarc_prefix"
system_reg "$velmarc_prefix/system.reg"

# Lutris: its database of games and the folders of two other GOG games.
for game in quake doom; do
  mkdir -p "$home/Games/gog/$game"
  printf '{}' >"$home/Games/gog/$game/goggame-14$RANDOM.info"
done
if command -v sqlite3 >/dev/null; then
  mkdir -p "$home/.local/share/lutris"
  rm -f "$home/.local/share/lutris/pga.db"
  sqlite3 "$home/.local/share/lutris/pga.db" "CREATE TABLE games (id INTEGER PRIMARY KEY, name TEXT, slug TEXT,
    runner TEXT, directory TEXT, installed INTEGER, service TEXT, service_id TEXT);
    INSERT INTO games (name, slug, runner, directory, installed, service, service_id) VALUES
    ('Quake', 'quake', 'dosbox', '$home/Games/gog/quake', 1, 'gog', '1435828198'),
    ('Doom', 'doom', 'dosbox', '$home/Games/gog/doom', 1, 'gog', '1435848814');"
fi
# minigalaxy, with one other game.
mkdir -p "$home/.config/minigalaxy" "$home/GOG Games/Other/prefix"
printf '{"locale": "", "install_dir": "%s/GOG Games", "keep_installers": false}\n' "$home" \
  >"$home/.config/minigalaxy/config.json"
printf '{}' >"$home/GOG Games/Other/goggame-1400000001.info"
# Bottles, CrossOver and Whisky: prefixes without the game, but a Windows
# Steam that holds it in the CrossOver bottle.
bottles=$home/.local/share/bottles
mkdir -p "$bottles"
printf 'custom_bottles_path: ""\n' >"$bottles/data.yml"
for bottle in "$bottles/bottles/Gaming" "$bottles/bottles/Office" \
  "$home/Library/Containers/com.isaacmarovitz.Whisky/Bottles/W1"; do
  prefix "$bottle"
  printf 'WINE REGISTRY Version 2\n\n' >"$bottle/system.reg"
done
crossover=$home/Library/Application\ Support/CrossOver/Bottles/Steam
prefix "$crossover"
printf 'WINE REGISTRY Version 2\n\n' >"$crossover/system.reg"
printf '[Bottle]\n' >"$crossover/cxbottle.conf"
mkdir -p "$crossover/drive_c/Program Files (x86)/Steam/steamapps/common/Tomb Raider (I)"
ln -sfn "$image" "$crossover/drive_c/Program Files (x86)/Steam/steamapps/common/Tomb Raider (I)/GAME.GOG"
# Proton: fresh prefixes, and last the one where GOG's setup ran.
compatdata=$steam/steamapps/compatdata
rm -rf "$compatdata"
for ((i = 0; i < ${PROTON_PREFIXES:-30}; i++)); do
  prefix "$compatdata/$((2000000000 + i))/pfx"
  truncate -s 2900K "$compatdata/$((2000000000 + i))/pfx/system.reg"
done
gog_prefix=$compatdata/3999999999/pfx
prefix "$gog_prefix"
mkdir -p "$gog_prefix/drive_c/GOG Games/Tomb Raider"
system_reg "$gog_prefix/system.reg" 'C:\\GOG Games\\Tomb Raider'
ln -sfn "$image" "$gog_prefix/drive_c/GOG Games/Tomb Raider/GAME.GOG"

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
  echo "== status: a fake home with Steam (three libraries), Heroic, two Wine prefixes, Lutris, minigalaxy, Bottles, CrossOver, Whisky, ${PROTON_PREFIXES:-30} Proton prefixes and a disc mounted at $mount_parent/TR1"
  unshare -rm "$self" --inside "$quarrow" "$work" "$runs" "$mount_parent"
else
  echo "== status: a fake home with Steam (three libraries), Heroic, two Wine prefixes, Lutris, minigalaxy, Bottles, CrossOver, Whisky and ${PROTON_PREFIXES:-30} Proton prefixes (no mount namespace here: no disc)"
  "$self" --inside "$quarrow" "$work" "$runs" ""
fi
