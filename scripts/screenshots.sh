#!/usr/bin/env bash
# Takes the README's screenshots of Quarrow.exe under Wine and Xvfb: the main
# dialog before, during and after an import, and the About box. The sources
# are seeded in a fresh Wine prefix: a small raw CD image where the GOG and
# Steam registry entries point, and a folder with the disc's files behind a
# drive letter.
#
#   scripts/screenshots.sh [BUILD_DIR]    (default build/win64)
#
# Writes docs/dialog-ready.png, docs/dialog-importing.png,
# docs/dialog-imported.png and docs/about.png.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build/win64}" && pwd)
exe=$build/ui/Quarrow.exe
[ -f "$exe" ] || { echo "no $exe: build the win64 preset first" >&2; exit 1; }
for tool in wine xvfb-run genisoimage import xwininfo; do
  command -v "$tool" >/dev/null || {
    echo "needs $tool: scripts/install-test-deps.sh, then apt-get install imagemagick x11-utils" >&2
    exit 1
  }
done

work=$(mktemp -d /tmp/quarrow-shots.XXXXXX)
trap 'WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT

export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

# Tools: the image wrapper of the test tree and the remote control.
c++ -O2 -std=c++20 -I "$repo/disc" -I "$repo/platform" -o "$work/wrap_raw" "$repo/tests/tools/wrap_raw.cpp" \
  "$repo/disc/sector_check.cpp" "$repo/disc/edc.cpp" "$repo/disc/sector_parity.cpp"
x86_64-w64-mingw32-g++-posix -O2 -municode -static -o "$work/dialog_remote.exe" \
  "$repo/scripts/screenshots/dialog_remote.cpp"

# The game's files: a few small ones, as on the disc.
tree=$work/disc
mkdir -p "$tree/DATA" "$tree/FMV"
head -c 40000 /dev/urandom >"$tree/DATA/CRED1.PCX"
head -c 300000 /dev/urandom >"$tree/DATA/LEVEL1.PHD"
head -c 900000 /dev/urandom >"$tree/FMV/CAFE.RPL"
genisoimage -quiet -o "$work/game.iso" "$tree"
"$work/wrap_raw" "$work/game.iso" "$work/GAME.GOG"

wine wineboot --init >/dev/null 2>&1
wineserver -w
c="$WINEPREFIX/drive_c"
mkdir -p "$c/GOG Games/Game" "$c/steam/steamapps/common/Tomb Raider (I)" "$c/work"
cp "$work/GAME.GOG" "$c/GOG Games/Game/"
cp "$work/GAME.GOG" "$c/steam/steamapps/common/Tomb Raider (I)/"
wine reg add 'HKLM\SOFTWARE\GOG.com\Games\1207663463' /v path /t REG_SZ /d 'C:\GOG Games\Game' /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Valve\Steam' /v SteamPath /t REG_SZ /d 'c:/steam' /f >/dev/null 2>&1
# Windows drawn by Wine itself, with their captions, as no window manager runs.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1
ln -s "$tree" "$WINEPREFIX/dosdevices/q:"
wineserver -w

cat >"$work/session.sh" <<'SESSION'
#!/usr/bin/env bash
set -euo pipefail
work=$1 exe=$2 docs=$3
remote() { wine "$work/dialog_remote.exe" "$@"; }
# Grabs the dialog's window (or the About box's) with its caption.
shot() {
  local title=$1 out=$2 id
  id=$(xwininfo -name "$title" | awk '/Window id:/ { print $4 }')
  [ -n "$id" ] || { echo "no window \"$title\"" >&2; return 1; }
  sleep 0.5
  import -window "$id" "$out"
}
cd "$WINEPREFIX/drive_c/work"
wine "$exe" &
app=$!
remote wait-text 1007 "Ready to import"
sleep 1
shot Quarrow "$docs/dialog-ready.png"
# The click returns once the row reads "Importing files"; the import reports
# 2000 ms after it started, and starting Wine for one more remote call can
# take most of that.
remote click 1002
shot Quarrow "$docs/dialog-importing.png"
remote wait-text 1007 "Files imported"
shot Quarrow "$docs/dialog-imported.png"
remote about
sleep 1
shot "About Quarrow" "$docs/about.png"
remote close
sleep 0.5
remote close
wait "$app"
SESSION
chmod +x "$work/session.sh"
mkdir -p "$repo/docs"
xvfb-run -a -s "-screen 0 1024x768x24" "$work/session.sh" "$work" "$exe" "$repo/docs"
# The import itself: what the dialog wrote into its working folder.
cmp "$tree/FMV/CAFE.RPL" "$WINEPREFIX/drive_c/work/FMV/CAFE.RPL"
ls "$repo"/docs/*.png
