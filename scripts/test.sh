#!/usr/bin/env bash
# Installs what the tests need, then builds and runs every test:
#   native tests under AddressSanitizer and UBSan, a short fuzzing run,
#   the 64-bit Windows build with its tests under Wine (one fresh prefix per
#   run), the 32-bit Windows release, which is built but cannot run here, and
#   the plain release build a packager makes, without presets.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-test-deps.sh

echo "== native tests (ASan + UBSan)"
cmake --workflow --preset native-asan

echo "== fuzzing"
cmake --workflow --preset fuzz
scripts/run-fuzz.sh

echo "== Windows x86_64 under Wine"
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/quarrow-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
wine wineboot --init >/dev/null 2>&1
wineserver -w
xvfb-run -a cmake --workflow --preset win64

echo "== Windows i686 release (build only)"
cmake --workflow --preset win32

echo "== plain release build (cmake -S . -B build -DCMAKE_BUILD_TYPE=Release, as a packager runs it)"
rm -rf build/plain-release
cmake -S . -B build/plain-release -DCMAKE_BUILD_TYPE=Release
cmake --build build/plain-release --parallel

echo "== all tests passed"
