#!/usr/bin/env bash
# The rooms keep to what docs/DEVELOPING.md says of them: only platform/,
# win/ and ui/ call the operating system, only ui/ links win/, every room
# has its test folder, and the version and the GOG id are written once.
# Usage: rooms_test.sh SOURCE_DIR
set -u
top=$1
cd "$top" || exit 1
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# An OS call needs the system's headers; the portable rooms include none.
system_headers='#include <(windows|winioctl|shlobj|io|direct|share|unistd|fcntl|signal|dirent|pthread)\.h>|#include <sys/'
hits=$(grep -rnE "$system_headers" disc iso sources import cli)
[ -z "$hits" ] || fail "system headers outside platform/, win/ and ui/:
$hits"

hits=$(grep -n 'quarrow_win\b' platform/CMakeLists.txt disc/CMakeLists.txt iso/CMakeLists.txt \
  sources/CMakeLists.txt import/CMakeLists.txt cli/CMakeLists.txt)
[ -z "$hits" ] || fail "a room below ui/ links win/:
$hits"

for room in platform disc iso sources import cli ui; do
  [ -f "tests/$room/CMakeLists.txt" ] || fail "room $room/ has no tests/$room"
done

product=(platform disc iso sources import cli win ui res)
count=$(grep -rn '1207663463' "${product[@]}" | wc -l)
[ "$count" -eq 1 ] || fail "the GOG id is written $count times in product code"

version=$(sed -n 's/^project(Quarrow VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version in CMakeLists.txt"
hits=$(grep -rnF "$version" "${product[@]}")
[ -z "$hits" ] || fail "the version is written in product code as well as CMakeLists.txt:
$hits"

[ "$failed" -eq 0 ] && echo "every room keeps to its line"
exit "$failed"
