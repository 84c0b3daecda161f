#!/usr/bin/env bash
# Builds the libFuzzer targets in build/fuzz (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 60).
#   tests/fuzz/fuzz.sh [SECONDS] [TARGET...]     targets: read rle save options (default all)
# FUZZ_JOBS runs that many processes per target (libFuzzer's fork mode; default 1); FUZZ_BUILD
# names another build folder (default build/fuzz), for a long run that a rebuild must not touch.
# New inputs go to <build>/corpus/<target>, beside the seeds of tests/fuzz/corpus/<target>.
# A crash, a broken rule, a leak or a hang leaves its input in <build>/crashes/<target>/ and
# ends the run with status 1; keep it under tests/fuzz/regressions/<target>/ once fixed.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(read rle save options)
jobs=${FUZZ_JOBS:-1}
build=${FUZZ_BUILD:-build/fuzz}

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORI7_SANITIZE=ON \
  -DVORI7_FUZZ=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}" >/dev/null

status=0
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  crashes=$build/crashes/$target
  log=$build/logs/$target.log
  mkdir -p "$corpus" "$crashes" "$(dirname "$log")"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192
           -artifact_prefix="$crashes/" -print_final_stats=1)
  [ "$jobs" -gt 1 ] && options+=(-fork="$jobs")
  result=0
  "$build/bin/fuzz_$target" "${options[@]}" "$corpus" "tests/fuzz/corpus/$target" >"$log" 2>&1 || result=$?
  # The last status line holds the executions, the coverage and the features reached.
  line=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  executions=$(sed -E 's/^#([0-9]+).*/\1/' <<<"$line")
  coverage=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' <<<"$line" || true)
  echo "$target: ${executions:-0} executions in ${seconds} s, ${coverage:-no coverage}, log $log"
  if [ "$result" != 0 ]; then
    status=1
    echo "$target: FAILED (status $result); inputs kept in $crashes:" >&2
    ls "$crashes" >&2
    grep -E 'ERROR|fuzz check failed|SUMMARY' "$log" | head -5 >&2
  fi
done
exit $status
