#!/usr/bin/env bash
# Installs what the tests need, then builds and runs every test:
#   native tests under AddressSanitizer and UBSan, a short fuzzing run, the
#   64-bit and the 32-bit Windows builds with their tests under Wine and Xvfb
#   (one fresh WoW64 prefix per run holds both), the unit tests cross-built
#   for 64-bit ARM and run under qemu, the release packages, whose listings are checked (the .deb
#   also installed into a scratch root and checked by lintian), and the
#   plain release build a packager makes, without presets. The native tests
#   include the manual page and the shell completions.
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

# wine32 runs the 32-bit build in the same prefix; its tests leave the
# prefix as they found it, as the 64-bit ones do.
echo "== Windows i686 under Wine"
xvfb-run -a cmake --workflow --preset win32
wine build/win64/tests/system/dialog/quarrow_resource_tests.exe "$PWD/build/win32/ui/Quarrow.exe"

echo "== Linux aarch64 (cross-built, unit tests under qemu)"
cmake --workflow --preset arm64

echo "== packages"
# The Windows ZIPs came with their workflows; the native ones need only the
# quarrow program: the tar.gz from the release build (the runtime linked in),
# the .deb from release-deb (the system's libstdc++).
for preset in release release-deb; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target quarrow
  cpack --preset "$preset"
done
version=$(sed -n 's/^project(Quarrow VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
scripts/check-packages.sh build/packages/quarrow-"$version"-{win64.zip,win32.zip,linux-"$(uname -m)".tar.gz} \
  build/packages/quarrow_"$version"_"$(dpkg --print-architecture)".deb

echo "== plain release build (cmake -S . -B build -DCMAKE_BUILD_TYPE=Release, as a packager runs it)"
rm -rf build/plain-release
cmake -S . -B build/plain-release -DCMAKE_BUILD_TYPE=Release
cmake --build build/plain-release --parallel

echo "== all tests passed"
