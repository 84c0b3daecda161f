#!/usr/bin/env bash
# Renders the module's dialogs from the built DLL to PNG files in docs/: the options dialog after
# the options phase of an indexed image (docs/options-indexed.png) and of an RGB image
# (docs/options-rgb.png), and the about box (docs/about.png). Each dialog is opened by
# build/win32/bin/dialog_screenshot.exe under Wine and Xvfb, inside a Wine virtual desktop (so
# that Wine draws the caption itself; there is no window manager), and cut out of the screen
# with ImageMagick's import. Needs the win32 build: ./run screenshots builds it first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/build/win32/bin"
docs="$root/docs"

export WINEPREFIX="${WINEPREFIX:-$root/build/win32/wineprefix}" WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

if [ "${1:-}" != --on-display ]; then
  [ -x "$bin/dialog_screenshot.exe" ] || { echo "no $bin/dialog_screenshot.exe: build the win32 target" >&2; exit 1; }
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --on-display
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A wine server of our own for the run; one already running for the prefix is used as it is.
own_server=0
wineserver -p 2>/dev/null && own_server=1

# shoot <dialog> <png>: opens the dialog, waits for it to announce its rectangle on screen,
# captures that rectangle, then signals the program to close the dialog.
shoot() {
  local what=$1 png=$2 log="$work/$1.log" signal="$work/$1.done" pid line _ left top right bottom
  : >"$log"
  wine explorer /desktop=screenshots,800x600 "$bin/dialog_screenshot.exe" "$what" "$(winepath -w "$signal")" \
    >"$log" 2>&1 &
  pid=$!
  for _ in $(seq 300); do
    line=$(grep -a -m1 '^ready ' "$log" || true)
    [ -n "$line" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if [ -z "$line" ]; then
    echo "$what: the dialog did not open" >&2
    cat "$log" >&2
    touch "$signal"
    wait "$pid" || true
    return 1
  fi
  read -r _ left top right bottom <<<"${line//$'\r'/}"
  sleep 0.5  # let the last paint reach the screen
  import -window root -crop "$((right - left))x$((bottom - top))+$left+$top" +repage "$png"
  touch "$signal"
  wait "$pid"
  echo "wrote ${png#"$root"/}"
}

status=0
shoot options-indexed "$docs/options-indexed.png" || status=1
shoot options-rgb "$docs/options-rgb.png" || status=1
shoot about "$docs/about.png" || status=1
[ "$own_server" = 1 ] && wineserver -k
exit $status
