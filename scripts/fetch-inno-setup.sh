#!/usr/bin/env bash
# Fetches the Inno Setup compilers the installer fixtures are built with, from
# npm's innosetup packages, into a cache folder: 6.0.5 (the newest innoextract
# 1.9 reads), 5.6.1 (the format of GOG's installers of the 5.x years) and
# 6.4.1 (newer than innoextract 1.9 reads, for its refusal).
# Each ends up as CACHE/innosetup-VERSION/bin/ISCC.exe; one already there is
# kept. The tests call ISCC.exe under Wine themselves: the package's own
# wrapper exits 0 when a compile fails.
# Usage: fetch-inno-setup.sh [CACHE] (default: $XDG_CACHE_HOME/quarrow or ~/.cache/quarrow)
set -euo pipefail

cache=${1:-${XDG_CACHE_HOME:-$HOME/.cache}/quarrow}
mkdir -p "$cache"
for version in 6.0.5 5.6.1 6.4.1; do
  target=$cache/innosetup-$version
  [ -f "$target/bin/ISCC.exe" ] && continue
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  (cd "$scratch" && npm pack --silent "innosetup@$version" >/dev/null)
  mkdir -p "$scratch/unpacked"
  tar -xzf "$scratch/innosetup-$version.tgz" -C "$scratch/unpacked"
  [ -f "$scratch/unpacked/package/bin/ISCC.exe" ] || { echo "innosetup@$version holds no bin/ISCC.exe" >&2; exit 1; }
  rm -rf "$target"
  mv "$scratch/unpacked/package" "$target"
  rm -rf "$scratch"
  trap - EXIT
done
