#!/usr/bin/env bash
# The demo: examples/sample.png saved through the real VORI7.dll (bmphost.exe under Wine) as
# every kind of BMP the module writes, each file read back through the module and compared
# with the picture that was saved. Prints one table; fails if a file is not of the kind asked
# for or does not read back exactly.
#   examples/demo.sh [BUILD]    BUILD: the win32 build folder (default build/win32)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/win32}
bmphost=$build/bin/bmphost.exe
sample=examples/sample.png
out=$build/demo
export WINEPREFIX=${WINEPREFIX:-$(pwd)/$build/wineprefix} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

[ -f "$bmphost" ] || { echo "demo: $bmphost is missing: build the win32 target first" >&2; exit 1; }
rm -rf "$out"
mkdir -p "$out"

# One wine server for the whole demo; Wine's own processes start here, so that they hold
# none of the outputs read below.
wineserver -p10 || true  # 2: one is already running, which serves as well
wine wineboot >/dev/null 2>&1 || true

# Runs bmphost.exe; its report lands in $out/last.txt, its messages on the terminal.
bmphost() {
  if ! wine "$bmphost" "$@" >"$out/last.txt"; then
    echo "demo: bmphost.exe $* failed" >&2
    exit 1
  fi
}

field() {
  sed -n "s/^  $1 *//p" "$out/last.txt" | tr -d '\r'
}

# The picture as saved, in each image mode, as the reference for the round trips.
for mode in bitmap gray indexed rgb; do
  bmphost convert "$sample" "$out/reference-$mode.ppm" --mode "$mode"
done

#    file                mode     options                 the kind the module must write
kinds=(
  "win-1.bmp           bitmap   --windows               Windows 1-bit"
  "win-4.bmp           indexed  --depth=4               Windows 4-bit"
  "win-4-rle4.bmp      indexed  --depth=4,--rle         Windows 4-bit RLE4"
  "win-8.bmp           indexed  --depth=8               Windows 8-bit"
  "win-8-rle8.bmp      indexed  --depth=8,--rle         Windows 8-bit RLE8"
  "win-8-gray.bmp      gray     --windows               Windows 8-bit"
  "win-8-gray-rle8.bmp gray     --rle                   Windows 8-bit RLE8"
  "win-24.bmp          rgb      --windows               Windows 24-bit"
  "os2-1.bmp           bitmap   --os2                   OS/2 1-bit"
  "os2-4.bmp           indexed  --os2,--depth=4         OS/2 4-bit"
  "os2-8.bmp           indexed  --os2,--depth=8         OS/2 8-bit"
  "os2-8-gray.bmp      gray     --os2                   OS/2 8-bit"
  "os2-24.bmp          rgb      --os2                   OS/2 24-bit"
)

bmphost convert "$sample" null:
failed=0
echo "$sample ($(field image)) through $bmphost and VORI7.dll under Wine:"
echo
printf '%-20s %-28s %7s %9s  %s\n' file kind bytes estimate "round trip"
printf '%-20s %-28s %7s %9s  %s\n' ---- ---- ----- -------- ----------
for entry in "${kinds[@]}"; do
  read -r file mode options expected <<<"$entry"
  IFS=, read -r -a flags <<<"$options"
  bmphost convert "$sample" "$out/$file" --mode "$mode" "${flags[@]}"
  written=$(field written)
  estimate=$(field estimate | cut -d' ' -f1)
  bytes=$(stat -c %s "$out/$file")
  kind=$written
  [ "$mode" = gray ] && kind="$kind, gray"
  if [ "$written" != "$expected" ]; then
    kind="$kind (asked: $expected)"
    failed=1
  fi
  bmphost convert "$out/$file" "$out/${file%.bmp}.ppm"
  if cmp -s "$out/${file%.bmp}.ppm" "$out/reference-$mode.ppm"; then
    trip=exact
  else
    trip="NOT EXACT"
    failed=1
  fi
  printf '%-20s %-28s %7s %9s  %s\n' "$file" "$kind" "$bytes" "$estimate" "$trip"
done
echo
echo "The files are in $out; the estimate leaves out the zero bytes that pad a file to a multiple of 4."
# The native bmphost for everyday use is the optimised one; build/native holds the tests' build,
# under the sanitizers.
release=build/native-release/bin/bmphost
if [ -x "$release" ]; then
  echo "bmphost for Linux: $release (for example: $release info $out/win-4-rle4.bmp)"
fi
exit $failed
