#!/usr/bin/env bash
# The module as a host loads it: the 32-bit DLL under Wine, driven by the win32 bmpdriver, timed
# inside its process (median of N runs after one untimed run), for every benchmark file; beside
# it the native release bmpdriver on the same file, the two taken in turn three times, and the
# ratio of the two: of the whole runs, and of the module's part, the runs less the host's own
# opening and closing of its file (under Wine three round trips to its server, a fixed cost
# that is not the DLL's).
# usage: bench/wine-times.sh DRIVER_FOLDER FILES_DIR NATIVE_BMPDRIVER [N]
# DRIVER_FOLDER holds bmpdriver.exe, HOSTLIB.dll and the VORI7.dll to time; WINEPREFIX is the
# caller's. Saves go to /dev/shm where the system has it, as in the side by side.
# Both programs run on one core, VORI7_BENCH_CORE (default the last). A Wine process waits on
# its server at every open and close of a file, some 4800 times a second over 1-bit opens,
# where the native one never waits; free to take any core, the Wine figure of that open was 1.15
# to 2.07 times the native one in six rounds, on one core 1.07 to 1.74 and mostly under 1.2,
# while the native figure stayed the same. On one core the ratio is of the code.
set -euo pipefail
folder=$1 files=$(cd "$2" && pwd) native=$(cd "$(dirname "$3")" && pwd)/$(basename "$3") runs=${4:-7}
core=${VORI7_BENCH_CORE:-$(($(nproc) - 1))}
scratch=$(mktemp -d -p "$([ -d /dev/shm ] && echo /dev/shm || echo /tmp)" vori7-wine.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
cd "$folder"

# Prints "whole_ms module_ms" (the Windows program ends its lines with a carriage return).
wine_ms() {
  taskset -c "$core" wine bmpdriver.exe "$@" "$runs" | tr -d '\r' | cut -d' ' -f1,3
}

native_ms() {
  taskset -c "$core" "$native" "$@" "$runs" | cut -d' ' -f1,3
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
}

# The middle of three numbers.
middle() {
  printf '%s\n' "$@" | sort -g | sed -n 2p
}

# One row of the table: its label, then bmpdriver's arguments. Native and Wine take turns three
# times, and each ratio is the middle one of the three rounds' ratios: the machine's load moves
# within a minute, and a ratio of two figures taken in the same seconds moves less with it.
row() {
  local label=$1 round here hereModule there thereModule
  local natives=() wines=() nativeModules=() wineModules=() ratios=() moduleRatios=()
  shift
  for round in 1 2 3; do
    read -r here hereModule < <(native_ms "$@")
    read -r there thereModule < <(wine_ms "$@")
    natives+=("$here") wines+=("$there") nativeModules+=("$hereModule") wineModules+=("$thereModule")
    ratios+=("$(ratio "$there" "$here")") moduleRatios+=("$(ratio "$thereModule" "$hereModule")")
  done
  echo "| $label | $(middle "${natives[@]}") | $(middle "${wines[@]}") | $(middle "${ratios[@]}")" \
       "| $(middle "${nativeModules[@]}") | $(middle "${wineModules[@]}") | $(middle "${moduleRatios[@]}") |"
}

# The Wine server and the prefix's services start here, free to run on any core: the first
# Wine program starts them, and they take its core.
wine bmpdriver.exe idle

echo
echo "*Under Wine and natively (ms, median of $runs inside the process, the middle of three rounds taken in turn on core $core; VORI7.dll of $folder; ratio = Wine / native, the middle of the rounds' ratios; module: less the host's file open and close)*"
echo
echo "| operation | native | Wine | ratio | native, module | Wine, module | ratio, module |"
echo "|---|---|---|---|---|---|---|"
# A 1 x 1 file: what an open costs whatever the picture.
/usr/bin/python3 -c "from PIL import Image; Image.new('P', (1, 1)).save('$scratch/one-by-one.bmp')"
row "open 1 x 1 index8" open "$scratch/one-by-one.bmp"
for operation in open save; do
  for picture in natural flat; do
    for kind in rgb24 index8 index4 bitmap1 rle8 rle4; do
      if [ "$operation" = open ]; then
        row "open $picture $kind" open "$files/$picture-$kind.bmp"
      else
        row "save $picture $kind" save "$picture" "$kind" "$scratch/$picture-$kind.bmp"
      fi
    done
  done
done
