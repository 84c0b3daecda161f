#!/usr/bin/env bash
# The module as a host loads it: the 32-bit DLL under Wine, driven by the win32 bmpdriver, timed
# inside its process (median of N runs after one untimed run), for every benchmark file.
# usage: bench/wine-times.sh DRIVER_FOLDER FILES_DIR [N]
# DRIVER_FOLDER holds bmpdriver.exe, HOSTLIB.dll and the VORI7.dll to time; WINEPREFIX is the
# caller's. Saves go to /dev/shm where the system has it, as in the side by side.
set -euo pipefail
folder=$1 files=$(cd "$2" && pwd) runs=${3:-7}
scratch=$(mktemp -d -p "$([ -d /dev/shm ] && echo /dev/shm || echo /tmp)" vori7-wine.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
cd "$folder"

median_ms() {
  wine bmpdriver.exe "$@" "$runs" | cut -d' ' -f1
}

echo
echo "*Under Wine (ms, median of $runs inside the process; VORI7.dll of $folder)*"
echo
echo "| picture | kind | open | save |"
echo "|---|---|---|---|"
for picture in natural flat; do
  for kind in rgb24 index8 index4 bitmap1 rle8 rle4; do
    open=$(median_ms open "$files/$picture-$kind.bmp")
    save=$(median_ms save "$picture" "$kind" "$scratch/$picture-$kind.bmp")
    echo "| $picture | $kind | $open | $save |"
  done
done
