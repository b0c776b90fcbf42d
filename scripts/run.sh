#!/usr/bin/env bash
# Builds the release of quarrow and runs it with the given arguments, e.g.
#   scripts/run.sh install ~/GOG\ Games/Tomb\ Raider/GAME.GOG
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cmake --workflow --preset release >/dev/null
exec "$top/build/release/cli/quarrow" "$@"
