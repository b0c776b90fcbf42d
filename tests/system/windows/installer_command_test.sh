#!/bin/sh
# On Windows GOG's offline installer is to be run, not read: `install
# setup_*.exe` says so, fails, and writes nothing.
#
#   installer_command_test.sh QUARROW_CLI_EXE
#
# WINEPREFIX must name a prefix made for tests.
set -eu

cli=$1
[ -n "${WINEPREFIX:-}" ] || { echo "WINEPREFIX is not set" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/quarrow-wine-installer.XXXXXX")
trap 'rm -rf "$work"' EXIT
# A program file as the installer starts: "MZ".
printf 'MZ\220\000\003\000\000\000' >"$work/setup_velmarc_1.0.exe"
cd "$work"
status=0
wine "$cli" install setup_velmarc_1.0.exe --dest dest >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || { echo "exit status $status, not 1" >&2; cat "$work/err" >&2; exit 1; }
grep -q "setup_velmarc_1.0.exe is GOG's installer: run it to install the game" "$work/err" ||
  { echo "no word of running the installer:" >&2; cat "$work/err" >&2; exit 1; }
[ ! -e "$work/dest" ] || { echo "the destination was made" >&2; exit 1; }
echo "install setup_*.exe says to run the installer"
