#!/usr/bin/env bash
# The module as a host loads it: the 32-bit DLL under Wine, driven by the win32 bmpdriver, timed
# inside its process (median of N runs after one untimed run), for every benchmark file; beside
# it the native release bmpdriver on the same file, run just before, and the ratio of the two.
# usage: bench/wine-times.sh DRIVER_FOLDER FILES_DIR NATIVE_BMPDRIVER [N]
# DRIVER_FOLDER holds bmpdriver.exe, HOSTLIB.dll and the VORI7.dll to time; WINEPREFIX is the
# caller's. Saves go to /dev/shm where the system has it, as in the side by side.
set -euo pipefail
folder=$1 files=$(cd "$2" && pwd) native=$(cd "$(dirname "$3")" && pwd)/$(basename "$3") runs=${4:-7}
scratch=$(mktemp -d -p "$([ -d /dev/shm ] && echo /dev/shm || echo /tmp)" vori7-wine.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
cd "$folder"

wine_ms() {
  wine bmpdriver.exe "$@" "$runs" | cut -d' ' -f1
}

native_ms() {
  "$native" "$@" "$runs" | cut -d' ' -f1
}

echo
echo "*Under Wine and natively (ms, median of $runs inside the process; VORI7.dll of $folder; ratio = Wine / native)*"
echo
echo "| operation | native | Wine | ratio |"
echo "|---|---|---|---|"
for operation in open save; do
  for picture in natural flat; do
    for kind in rgb24 index8 index4 bitmap1 rle8 rle4; do
      if [ "$operation" = open ]; then
        arguments=(open "$files/$picture-$kind.bmp")
      else
        arguments=(save "$picture" "$kind" "$scratch/$picture-$kind.bmp")
      fi
      here=$(native_ms "${arguments[@]}")
      there=$(wine_ms "${arguments[@]}")
      echo "| $operation $picture $kind | $here | $there | $(awk -v a="$there" -v b="$here" 'BEGIN { printf "%.2f", a / b }') |"
    done
  done
done
