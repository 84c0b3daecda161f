#!/usr/bin/env bash
# Builds the libFuzzer targets in build/fuzz (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 60).
#   tests/fuzz/fuzz.sh [SECONDS] [TARGET...]     targets: read rle save options (default all)
# FUZZ_JOBS runs that many processes per target side by side (default 1), each for SECONDS with
# a log of its own, sharing the corpus. FUZZ_BUILD names another build folder (default
# build/fuzz), for a long run that a rebuild must not touch.
# New inputs go to <build>/corpus/<target>; the seeds of tests/fuzz/corpus/<target> and the
# inputs of tests/fuzz/found/<target> start each run.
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
  corpus=$PWD/$build/corpus/$target
  crashes=$PWD/$build/crashes/$target
  logs=$PWD/$build/logs/$target
  rm -rf "$logs"
  mkdir -p "$corpus" "$crashes" "$logs"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192
           -artifact_prefix="$crashes/" -print_final_stats=1)
  result=0
  if [ "$jobs" -gt 1 ]; then
    # Each process writes fuzz-<n>.log in the folder it starts in.
    (cd "$logs" && "$OLDPWD/$build/bin/fuzz_$target" "${options[@]}" -jobs="$jobs" -workers="$jobs" \
       "$corpus" "$OLDPWD/tests/fuzz/corpus/$target" "$OLDPWD/tests/fuzz/found/$target" \
       >"$logs/main.log" 2>&1) || result=$?
  else
    "$build/bin/fuzz_$target" "${options[@]}" "$corpus" "tests/fuzz/corpus/$target" "tests/fuzz/found/$target" \
      >"$logs/fuzz-0.log" 2>&1 || result=$?
  fi
  # Each process's final statistics give its executions; the status lines, the coverage reached.
  executions=$(cat "$logs"/fuzz-*.log | sed -nE 's/^stat::number_of_executed_units: ([0-9]+)/\1/p' |
               awk '{ n += $1 } END { print n + 0 }')
  coverage=$(grep -hoE 'cov: [0-9]+ ft: [0-9]+' "$logs"/fuzz-*.log | sort -t' ' -k4,4n | tail -1 || true)
  echo "$target: $executions executions in $seconds s by $jobs process(es), ${coverage:-no coverage}; logs in $logs"
  if [ "$result" != 0 ] || grep -qE 'ERROR|fuzz check failed' "$logs"/fuzz-*.log; then
    status=1
    echo "$target: FAILED; inputs kept in $crashes:" >&2
    ls "$crashes" >&2
    grep -hE 'ERROR|fuzz check failed|SUMMARY' "$logs"/fuzz-*.log | head -5 >&2
  fi
done
exit $status
