#!/usr/bin/env bash
# The module's source coverage that each fuzz target's corpus reaches: the targets built with
# clang's source-based coverage in build/fuzz-coverage, run once over the inputs kept in
# tests/fuzz/corpus/<target> and tests/fuzz/found/<target> and those a fuzz run added in
# build/fuzz/corpus/<target> (or in FUZZ_BUILD's), then llvm-cov's line and region counts for
# src/ by folder (left out: the platform layer, which stands in for Windows, and the hosts' code).
#   tests/fuzz/coverage.sh [TARGET...]     targets: read rle save options (default all)
set -euo pipefail
cd "$(dirname "$0")/../.."

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(read rle save options)
corpora=${FUZZ_BUILD:-build/fuzz}/corpus
build=build/fuzz-coverage
flags="-fprofile-instr-generate -fcoverage-mapping"

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORI7_FUZZ=ON \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}" >/dev/null

for target in "${targets[@]}"; do
  profiles=$build/profiles/$target
  rm -rf "$profiles"
  mkdir -p "$profiles" "$corpora/$target"
  LLVM_PROFILE_FILE="$profiles/%p.profraw" "$build/bin/fuzz_$target" -runs=0 \
    "$corpora/$target" "tests/fuzz/corpus/$target" "tests/fuzz/found/$target" >"$profiles/run.log" 2>&1
  llvm-profdata merge -sparse "$profiles"/*.profraw -o "$profiles/merged.profdata"
  echo "$target:"
  # Lines of the report: file (below src/, which llvm-cov leaves out as the common part),
  # regions, missed, cover, functions, missed, executed, lines, missed, cover, ...; summed by
  # folder.
  llvm-cov report "$build/bin/fuzz_$target" -instr-profile="$profiles/merged.profdata" \
    -ignore-filename-regex='(tests|testhost|bench|platform|usr)/' |
    awk '$1 ~ /\// && $2 ~ /^[0-9]+$/ {
           folder = $1; sub(/\/.*/, "", folder)
           regions[folder] += $2; missedRegions[folder] += $3; lines[folder] += $8; missedLines[folder] += $9
         }
         END {
           for (folder in lines) {
             printf "  src/%-8s lines %5d of %5d (%5.1f%%), regions %5d of %5d (%5.1f%%)\n", folder,
                    lines[folder] - missedLines[folder], lines[folder], 100 * (1 - missedLines[folder] / lines[folder]),
                    regions[folder] - missedRegions[folder], regions[folder],
                    100 * (1 - missedRegions[folder] / regions[folder])
           }
         }' | sort
done
