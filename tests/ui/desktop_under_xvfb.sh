#!/usr/bin/env bash
# The real window on a virtual X server: starts the desktop demo, finds the
# window by its title, takes a screenshot of it, checks that it is not blank,
# then closes it from the keyboard (Ctrl+Q, File > Exit) and checks that the
# program ended normally, its settings written.
#
# Usage: desktop_under_xvfb.sh BREZMOR_EXE SCREENSHOT_DIR
set -euo pipefail
exe=$1
shots=$2
for tool in xvfb-run xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/install-deps.sh)"; exit 77; }
done

if [ -z "${BREZMOR_UNDER_XVFB:-}" ]; then
  export BREZMOR_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
mkdir -p "$shots"

"$exe" --demo "$work/demo" >"$work/out.log" 2>&1 &
pid=$!
fail() {
  echo "FAILED: $*"
  cat "$work/out.log"
  kill "$pid" 2>/dev/null || true
  exit 1
}

window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Brezmor$' | head -n 1) || fail "no window titled Brezmor"
# The first reading cycle writes the today file; the window shows it by then.
for _ in $(seq 300); do
  [ -f "$work/demo/data/today.ini" ] && break
  sleep 0.1
done
[ -f "$work/demo/data/today.ini" ] || fail "no reading arrived"
sleep 1

shot="$shots/brezmor-window.png"
import -window "$window" "$shot"
read -r width height < <(identify -format '%w %h\n' "$shot")
[ "$width" -ge 600 ] && [ "$height" -ge 400 ] || fail "the window is only ${width}x${height}"
spread=$(convert "$shot" -colorspace Gray -format '%[fx:standard_deviation]' info:)
awk -v s="$spread" 'BEGIN { exit !(s > 0.05) }' || fail "the screenshot is blank (spread $spread)"
colours=$(convert "$shot" -format '%k' info:)
[ "$colours" -ge 50 ] || fail "the screenshot has only $colours colours"

# Without a window manager the test gives the window the keyboard itself.
xdotool windowfocus --sync "$window"
sleep 0.3
xdotool key ctrl+q
status=0
timeout 60 tail --pid="$pid" -f /dev/null || fail "the program did not end after Ctrl+Q"
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
grep -q "Brezmor demo station" "$work/demo/Brezmor.ini" || fail "the settings were not written at the close"
echo "window ${width}x${height}, $colours colours, grey spread $spread; closed normally; screenshot $shot"
