#!/usr/bin/env bash
# ./run bench: builds the native target in release, makes the benchmark files, and runs the
# Google Benchmark cases, the side-by-side comparison, the RLE corpus of other encoders' streams,
# the count of file system calls and the command-line host's own cost; then times the 32-bit DLL
# under Wine beside the native build.
# VORI7_BENCH_BUILD names another build folder (default: the native-release preset's).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VORI7_BENCH_BUILD:-build/native-release}
if [ -n "${VORI7_BENCH_BUILD:-}" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORI7_SANITIZE=OFF >/dev/null
else
  cmake --preset native-release >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target VORI7 HOSTLIB module_bench bmpdriver peer_open bmphost rle_decode \
  rle4_runs gd_rle8
files="$build/bench-files"
mkdir -p "$files"
"$build/bin/bmpdriver" make "$files"
echo "Machine: $(nproc) cores; $(date -u '+%Y-%m-%d %H:%M UTC')"
VORI7_BENCH_FILES="$files" "$build/bin/module_bench" --benchmark_min_time=0.5 ${VORI7_BENCH_FILTER:+--benchmark_filter="$VORI7_BENCH_FILTER"}
/usr/bin/python3 bench/peers.py "$build" "$files"
/usr/bin/python3 bench/rle-corpus.py "$build" "$files"
/usr/bin/python3 bench/syscalls.py "$build" "$files"
cmake --build "$build" -j "$(nproc)" --target bmphost && /usr/bin/python3 bench/png-save.py "$build" "$files"
/usr/bin/python3 bench/host-cost.py "$build" "$files"
/usr/bin/python3 bench/many-files.py "$build"
# The 32-bit DLL under Wine, as a host loads it (the win32 preset's release build).
cmake --preset win32 >/dev/null
cmake --build build/win32 -j "$(nproc)" --target VORI7 HOSTLIB bmpdriver
# 15 runs a side in each of its three rounds: each ratio divides two figures of a shared
# machine, and 7 runs in one round left them 30 % apart from one run of the script to the next.
bench/wine-times.sh build/win32/bin "$files" "$build/bin/bmpdriver" 15
