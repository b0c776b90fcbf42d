#!/usr/bin/env bash
# Builds the GOG-style installer fixtures with the real Inno Setup compilers
# under Wine, once per test run, and checks each with innoextract before any
# test uses it: it lists GAME.GOG, and what it extracts equals the image put
# in. Exits 77 (skipped) where Wine, innoextract or the compilers are missing
# (scripts/fetch-inno-setup.sh fetches the compilers).
# Usage: make_installers.sh OUT WRITE_GAME_IMAGE ISCC_6 ISCC_5 ISCC_6_4 GOG_ID
set -euo pipefail

out=$1 write_image=$2 iscc6=$3 iscc5=$4 iscc64=$5 gog_id=$6
for tool in wine innoextract; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
for iscc in "$iscc6" "$iscc5" "$iscc64"; do
  [ -f "$iscc" ] || { echo "skipped: no $iscc (scripts/fetch-inno-setup.sh fetches it)"; exit 77; }
done

rm -rf "$out"
mkdir -p "$out"
export WINEPREFIX
WINEPREFIX=$(mktemp -d /tmp/quarrow-iscc.XXXXXX)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX" "$work"' EXIT

# The small image, and one with 20 MiB that does not compress, for the slices.
mkdir -p "$out/small" "$out/big"
"$write_image" "$out/small/GAME.GOG" "$out/small/expected"
"$write_image" "$out/big/GAME.GOG" "$out/big/expected" $((20 * 1024 * 1024))

# kind compiler payload id [Setup] lines...: compiles the installer into
# OUT/kind and leaves the script and payload in the work folder.
compile() {
  local kind=$1 iscc=$2 payload=$3 id=$4
  shift 4
  local dir=$work/$kind
  local files=${files_line:-}
  [ -n "$files" ] || files='Source: "GAME.GOG"; DestDir: "{app}"'
  mkdir -p "$dir"
  cp "$out/$payload/GAME.GOG" "$dir/GAME.GOG"
  {
    echo "[Setup]"
    echo "AppName=Quarrow fixture"
    echo "AppVersion=1.0"
    echo "DefaultDirName={tmp}\\Quarrow fixture"
    echo "OutputDir=out"
    echo "OutputBaseFilename=setup_quarrow_fixture_$kind"
    echo "Uninstallable=no"
    echo "PrivilegesRequired=lowest"
    printf '%s\n' "$@"
    echo "[Files]"
    echo "$files"
    echo "[Registry]"
    # Where GOG's installers name their game, which innoextract --gog-game-id reads.
    echo "Root: HKLM; Subkey: \"SOFTWARE\\GOG.com\\Games\\$id\"; ValueType: string; ValueName: \"gameID\"; ValueData: \"$id\""
  } >"$dir/setup.iss"
  (cd "$dir" && wine "$iscc" /Q setup.iss) || { echo "ISCC failed for $kind" >&2; exit 1; }
  mkdir -p "$out/$kind"
  mv "$dir"/out/* "$out/$kind/"
}

# The same, then checked as innoextract reads it.
build() {
  local kind=$1 payload=$3 id=$4
  compile "$@"
  local dir=$work/$kind
  local exe=$out/$kind/setup_quarrow_fixture_$kind.exe
  innoextract -s -l "$exe" | grep -q 'GAME.GOG' || { echo "$kind: innoextract lists no GAME.GOG" >&2; exit 1; }
  mkdir -p "$dir/check"
  innoextract -s -e -t -d "$dir/check" "$exe"
  cmp "$out/$payload/GAME.GOG" "$dir/check/app/GAME.GOG"
  [ "$(innoextract -s --gog-game-id "$exe")" = "$id" ] || { echo "$kind: wrong GOG id" >&2; exit 1; }
  echo "built $kind: $(cd "$out/$kind" && ls | tr '\n' ' ')"
}

wine wineboot --init 2>/dev/null
build lzma2 "$iscc6" small "$gog_id" "Compression=lzma2" "SolidCompression=yes"
build zip "$iscc6" small "$gog_id" "Compression=zip" "SolidCompression=no"
build inno5 "$iscc5" small "$gog_id" "Compression=lzma2" "SolidCompression=yes"
# Stored, so a flipped byte in a part reaches innoextract's checksum alone.
build spanned "$iscc6" big "$gog_id" "Compression=none" "DiskSpanning=yes" "DiskSliceSize=16777216"
build otherid "$iscc6" small 1207658691 "Compression=lzma2" "SolidCompression=yes"
# GOG Galaxy's layout: GAME.GOG cut into parts, each deflated and stored
# under its MD5; the first part's before_install names the whole file, its
# MD5 and the part count, each part's after_install its sizes, and the
# publisher is GOG.com. innoextract puts the parts together again.
galaxy() {
  local dir=$work/galaxy-parts
  mkdir -p "$dir"
  local whole files="" first=1 name size packed md5
  whole=$(md5sum "$out/small/GAME.GOG" | cut -d' ' -f1)
  while read -r name size; do
    md5=$(md5sum "$dir/$name" | cut -d' ' -f1)
    mv "$dir/$name" "$work/$md5"
    packed=$(stat -c %s "$work/$md5")
    files+="Source: \"$md5\"; DestDir: \"{app}\"; Flags: nocompression"
    [ "$first" = 1 ] && files+="; BeforeInstall: before_install('$whole', '{app}\\GAME.GOG', 2)"
    files+="; AfterInstall: after_install('$md5', $packed, $size)"$'\n'
    first=0
  done < <("$write_image" --deflated-parts "$out/small/GAME.GOG" "$dir" 2)
  mkdir -p "$work/galaxy"
  cat >"$work/galaxy/setup.iss" <<ISS
[Setup]
AppName=Quarrow fixture
AppVersion=1.0
AppPublisher=GOG.com
DefaultDirName={tmp}\Quarrow fixture
OutputDir=out
OutputBaseFilename=setup_quarrow_fixture_galaxy
Uninstallable=no
PrivilegesRequired=lowest
Compression=lzma2
SolidCompression=yes
SourceDir=..
[Files]
$files
[Registry]
Root: HKLM; Subkey: "SOFTWARE\\GOG.com\\Games\\$gog_id"; ValueType: string; ValueName: "gameID"; ValueData: "$gog_id"
[Code]
procedure before_install(Hash, Name: String; Parts: Integer);
begin
end;
procedure after_install(Hash: String; Packed, Size: Integer);
begin
end;
ISS
  (cd "$work/galaxy" && wine "$iscc6" /Q setup.iss) || { echo "ISCC failed for galaxy" >&2; exit 1; }
  mkdir -p "$out/galaxy"
  mv "$work"/out/setup_quarrow_fixture_galaxy* "$out/galaxy/"
  local exe=$out/galaxy/setup_quarrow_fixture_galaxy.exe
  mkdir -p "$work/galaxy/check"
  innoextract -s -e -t -d "$work/galaxy/check" "$exe"
  cmp "$out/small/GAME.GOG" "$work/galaxy/check/app/GAME.GOG"
  [ "$(innoextract -s --gog-game-id "$exe")" = "$gog_id" ] || { echo "galaxy: wrong GOG id" >&2; exit 1; }
  echo "built galaxy: $(cd "$out/galaxy" && ls | tr '\n' ' ')"
}
galaxy

# This game's id, but no GAME.GOG: as GOG's older installers look to
# innoextract when the game is in RAR archives beside them.
files_line='Source: "GAME.GOG"; DestDir: "{app}"; DestName: "README.TXT"' \
  compile noimage "$iscc6" small "$gog_id" "Compression=lzma2" "SolidCompression=yes"

# Inno Setup 6.4, whose headers innoextract 1.9 does not know.
compile inno64 "$iscc64" small "$gog_id" "Compression=lzma2" "SolidCompression=yes"
if innoextract -s -n -l "$out/inno64/setup_quarrow_fixture_inno64.exe" >/dev/null 2>&1; then
  echo "inno64: innoextract reads it: this test wants one it cannot read" >&2
  exit 1
fi
[ -f "$out/spanned/setup_quarrow_fixture_spanned-2.bin" ] || { echo "spanned: no -2.bin part" >&2; exit 1; }
wineserver -w
