#!/usr/bin/env bash
# Builds the GOG-style installer fixtures with the real Inno Setup compilers
# under Wine, once per test run, and checks each with innoextract before any
# test uses it: it lists GAME.GOG, and what it extracts equals the image put
# in. Exits 77 (skipped) where Wine, innoextract or the compilers are missing
# (scripts/fetch-inno-setup.sh fetches the compilers).
# Usage: make_installers.sh OUT WRITE_GAME_IMAGE ISCC_6 ISCC_5 GOG_ID
set -euo pipefail

out=$1 write_image=$2 iscc6=$3 iscc5=$4 gog_id=$5
for tool in wine innoextract; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
for iscc in "$iscc6" "$iscc5"; do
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

# kind compiler payload id [Setup] lines...
build() {
  local kind=$1 iscc=$2 payload=$3 id=$4
  shift 4
  local dir=$work/$kind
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
    echo 'Source: "GAME.GOG"; DestDir: "{app}"'
    echo "[Registry]"
    # Where GOG's installers name their game, which innoextract --gog-game-id reads.
    echo "Root: HKLM; Subkey: \"SOFTWARE\\GOG.com\\Games\\$id\"; ValueType: string; ValueName: \"gameID\"; ValueData: \"$id\""
  } >"$dir/setup.iss"
  (cd "$dir" && wine "$iscc" /Q setup.iss) || { echo "ISCC failed for $kind" >&2; exit 1; }
  mkdir -p "$out/$kind"
  mv "$dir"/out/* "$out/$kind/"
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
[ -f "$out/spanned/setup_quarrow_fixture_spanned-2.bin" ] || { echo "spanned: no -2.bin part" >&2; exit 1; }
wineserver -w
