#!/usr/bin/env bash
# A short, fixed fuzzing run over the directory walk, seeded from the test
# image writer. Longer runs: scripts/run-fuzz.sh 1000000
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20000}
fuzzer=build/fuzz/tests/fuzz/extract_tree_fuzz
corpus=$(mktemp -d "${TMPDIR:-/tmp}/quarrow-corpus.XXXXXX")
trap 'rm -rf "$corpus"' EXIT
"$fuzzer" --write-seeds "$corpus"
# Crash inputs land beside the build, not in the source tree.
artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"
"$fuzzer" -runs="$runs" -seed=1 -max_len=262144 -artifact_prefix="$artifacts/" "$corpus"
