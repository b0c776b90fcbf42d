#!/usr/bin/env bash
# Checks that each package named on the command line holds exactly the files
# a user should get, by its listing:
#   scripts/check-packages.sh build/packages/quarrow-*.zip build/packages/*.tar.gz
set -euo pipefail

status=0
for package in "$@"; do
  name=$(basename "$package")
  if [ ! -f "$package" ]; then
    echo "$name: missing" >&2
    status=1
    continue
  fi
  case "$name" in
    *-win32.zip | *-win64.zip)
      top=${name%.zip}
      expected="$top/LICENSE $top/Quarrow.exe $top/README.md $top/quarrow-cli.exe" ;;
    *.tar.gz)
      top=${name%.tar.gz}
      expected="$top/bin/quarrow $top/share/doc/quarrow/LICENSE $top/share/doc/quarrow/README.md" ;;
    *)
      echo "$name: not a package this project makes" >&2
      status=1
      continue ;;
  esac
  # Files only: archives list their folders too, and only in some formats.
  actual=$(cmake -E tar tf "$package" | grep -v '/$' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
  if [ "$actual" = "$expected" ]; then
    echo "$name: ok"
  else
    echo "$name: holds [$actual], expected [$expected]" >&2
    status=1
  fi
done
exit $status
