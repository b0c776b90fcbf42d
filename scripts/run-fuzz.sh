#!/usr/bin/env bash
# A short, fixed fuzzing run of each target, seeded from the test image
# writer: the directory walk, the judgement of raw sectors, the checked
# import and verify of a spoilt image (a tenth of the runs: each input
# writes an image and imports it), the cue sheets and .ccd files that say
# where the data track lies, the Nero and Alcohol descriptors and the ECM
# stream, the CHD header, hunk map, metadata and first hunks (chdman's
# images as seeds, where it is installed), and the import and verify of a
# rip in each container, found as the command line finds it (a tenth of the
# runs too).
# Longer runs: scripts/run-fuzz.sh 1000000
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20000}
# Crash inputs land beside the build, not in the source tree.
artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"
corpus=$(mktemp -d "${TMPDIR:-/tmp}/quarrow-corpus.XXXXXX")
trap 'rm -rf "$corpus"' EXIT

# fuzz TARGET MAX_LEN [RUNS]
fuzz() {
  local fuzzer=build/fuzz/tests/fuzz/$1
  mkdir -p "$corpus/$1"
  "$fuzzer" --write-seeds "$corpus/$1"
  "$fuzzer" -runs="${3:-$runs}" -seed=1 -max_len="$2" -artifact_prefix="$artifacts/" "$corpus/$1"
}

fuzz extract_tree_fuzz 262144
fuzz sector_check_fuzz 2400
fuzz checked_import_fuzz 600 $((runs / 10))
fuzz descriptor_fuzz 4096
fuzz image_container_fuzz 16384
fuzz chd_image_fuzz 16384
fuzz container_import_fuzz 512 $((runs / 10))
